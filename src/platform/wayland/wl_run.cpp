// velvettide on Wayland: the run from connecting to the end (what the backend implements and
// lacks: wl_hack.h).
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/quoted_text.h"
#include "platform/wayland/wl_state.h"

namespace vt::wl {

namespace {

// The one line for a connection that failed under us: the compositor (`where`: at which
// socket, when that is worth saying) went away, or it ended us for a protocol error (which
// it names).
// The connection failed under us: the run ends with its line.
void Lost(WlState& state) {
    state.lost = !state.ended;
    EndRun(state, 1, LostConnection(state.display));
}

// Waits for and handles the compositor's events until the run ends, `until` holds, or the
// deadline (milliseconds on the steady clock; -1: none) has passed.
void Pump(WlState& state, const bool& until, int64_t deadlineMs) {
    wl_display* display = state.display;
    // What poll may wait: all that is left before the deadline, or for ever.
    auto left = [&] { return deadlineMs < 0 ? -1 : static_cast<int>(std::max<int64_t>(0, deadlineMs - NowMs())); };
    while (!state.ended && !until) {
        while (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0) return Lost(state);
        }
        if (state.ended || until) {
            wl_display_cancel_read(display);
            break;
        }
        // Our requests out before we sleep; a full socket waits for room (POLLOUT).
        int flushed;
        while ((flushed = wl_display_flush(display)) < 0 && errno == EAGAIN && left() != 0) {
            pollfd out{wl_display_get_fd(display), POLLOUT, 0};
            poll(&out, 1, left());
        }
        if (flushed < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            return Lost(state);
        }
        pollfd in{wl_display_get_fd(display), POLLIN, 0};
        int ready;
        do {
            ready = poll(&in, 1, left());
        } while (ready < 0 && errno == EINTR);
        if (ready == 0) {  // the deadline passed
            wl_display_cancel_read(display);
            return;
        }
        if (ready < 0 || wl_display_read_events(display) < 0) return Lost(state);
        if (wl_display_dispatch_pending(display) < 0) return Lost(state);
    }
}

// The compositor's answer to all asked so far (the globals), by the deadline. When it does not
// come the run ends with one line that names the socket: whatever listens there is no
// compositor we can use, and the user should see which name led us there.
void FirstAnswer(WlState& state, const std::string& socket, int64_t deadlineMs) {
    bool answered = false;
    wl_callback* sync = AskForAnswer(state.display, answered);
    Pump(state, answered, deadlineMs);
    if (answered) return;
    wl_callback_destroy(sync);  // `answered` goes with this call
    if (state.ended && !state.lost) return;  // ended for a reason of its own (no memory)
    // Said over whatever the loop said: the line names the socket.
    state.failure = state.ended ? NoFirstAnswerText(state.display, socket) : NoAnswerText(socket, TooLateText(true));
    state.ended = true;
    state.exitCode = 1;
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

std::optional<int> RunOnCompositor(WlRole role, const WlPainterMaker& makePainter, int64_t minIntervalNs) {
    // Only a name we were given: unset, libwayland would guess "wayland-0", which on an X
    // session may be some other user's or a stale compositor.
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (!name || !*name) return std::nullopt;
    const std::string path = SocketPath(name);
    const std::string socket = Quoted(path.empty() ? name : path);
    const int64_t deadline = NowMs() + ANSWER_SECONDS * 1000;
    std::optional<int> early;
    bool handedOver = false;
    QuietLibwayland();
    wl_display* display = Connect(path, socket, deadline, handedOver, early);
    if (!display) return early;

    WlState state;
    state.role = role;
    state.makePainter = &makePainter;
    state.minIntervalNs = minIntervalNs;
    state.display = display;
    // Before any surface: a second -root must not show a frame, not even the first.
    if (role == WlRole::Overlay && !handedOver && AnotherFullScreenRun(state, path)) {
        EndRun(state, 0, "another velvettide -root covers the outputs of " + socket + " already: this one ends");
    } else {
        ListenToRegistry(state);
        // First the globals (the answer also brings the outputs' descriptions and with them
        // the covering roles' surfaces, and the seat's capabilities).
        FirstAnswer(state, socket, deadline);
        if (const std::string missing = state.ended ? std::string() : Missing(state); !missing.empty())
            EndRun(state, 1, missing);
        if (!state.ended) {
            if (!CoversOutputs(role)) state.window = MakeWindow(state);
            const bool never = false;
            Pump(state, never, -1);
        }
    }

    ReleaseGlobals(state);
    wl_display_flush(display);
    wl_display_disconnect(display);
    if (state.lockFd >= 0) close(state.lockFd);
    if (!state.failure.empty()) std::fprintf(stderr, "velvettide: %s\n", state.failure.c_str());
    return state.exitCode;
}

}  // namespace vt::wl
