// velvettide on Wayland: the run from connecting to the end (what the backend implements and
// lacks: wl_hack.h).
#include <poll.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/wayland/wl_state.h"

namespace vt::wl {

namespace {

// The one line for a connection that failed under us: the compositor went away, or it ended
// us for a protocol error (which it names).
std::string LostConnection(wl_display* display) {
    const int error = wl_display_get_error(display);
    if (error == EPROTO) {
        const wl_interface* interface = nullptr;
        uint32_t id = 0;
        const uint32_t code = wl_display_get_protocol_error(display, &interface, &id);
        return std::string("the Wayland compositor refused a request (") + (interface ? interface->name : "?") +
               " error " + std::to_string(code) + ")";
    }
    return "lost the connection to the Wayland compositor";
}

// Waits for and handles the compositor's events until the run ends.
void Loop(WlState& state) {
    wl_display* display = state.display;
    while (!state.ended) {
        while (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0) return EndRun(state, 1, LostConnection(display));
        }
        if (state.ended) {
            wl_display_cancel_read(display);
            break;
        }
        // Our requests out before we sleep; a full socket waits for room (POLLOUT).
        int flushed;
        while ((flushed = wl_display_flush(display)) < 0 && errno == EAGAIN) {
            pollfd out{wl_display_get_fd(display), POLLOUT, 0};
            poll(&out, 1, -1);
        }
        if (flushed < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            return EndRun(state, 1, LostConnection(display));
        }
        pollfd in{wl_display_get_fd(display), POLLIN, 0};
        int ready;
        do {
            ready = poll(&in, 1, -1);
        } while (ready < 0 && errno == EINTR);
        if (ready < 0 || wl_display_read_events(display) < 0) return EndRun(state, 1, LostConnection(display));
        if (wl_display_dispatch_pending(display) < 0) return EndRun(state, 1, LostConnection(display));
    }
}

// What the role needs of the compositor, checked once the globals are known; an empty text
// when all is there.
std::string Missing(const WlState& state) {
    if (!state.compositor || !state.shm) return "the Wayland compositor offers no surfaces or shared memory";
    if (state.role == WlRole::Background && !state.layerShell)
        return "the Wayland compositor offers no layer-shell, so there is no background to draw on";
    if (!state.wmBase && (state.role == WlRole::Window || !state.layerShell))
        return "the Wayland compositor offers no xdg-shell windows";
    return std::string();
}

}  // namespace

void EndRun(WlState& state, int code, const std::string& why) {
    if (state.ended) return;
    state.ended = true;
    state.exitCode = code;
    state.failure = why;
}

std::optional<int> RunOnCompositor(WlRole role, const WlPainterMaker& makePainter) {
    // Only a name we were given: unset, libwayland would guess "wayland-0", which on an X
    // session may be some other user's or a stale compositor.
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (!name || !*name) return std::nullopt;
    wl_display* display = wl_display_connect(nullptr);
    if (!display) return std::nullopt;

    WlState state;
    state.role = role;
    state.makePainter = &makePainter;
    state.display = display;
    ListenToRegistry(state);
    // First the globals; the second trip brings the outputs' descriptions (and with them the
    // covering roles' surfaces) and the seat's capabilities.
    if (wl_display_roundtrip(display) < 0) {
        EndRun(state, 1, LostConnection(display));
    } else if (const std::string missing = Missing(state); !missing.empty()) {
        EndRun(state, 1, missing);
    } else {
        if (!CoversOutputs(role)) state.window = MakeWindow(state);
        Loop(state);
    }

    ReleaseGlobals(state);
    wl_display_flush(display);
    wl_display_disconnect(display);
    if (!state.failure.empty()) std::fprintf(stderr, "velvettide: %s\n", state.failure.c_str());
    return state.exitCode;
}

}  // namespace vt::wl
