// The run state of the Wayland backend, in one struct, and the few calls its files share.
// Each file does one job on it: wl_connect.cpp the way in, wl_globals.cpp the registry and
// the outputs, wl_surfaces.cpp the surfaces' roles and sizes, wl_buffers.cpp the
// shared-memory buffers and the frames, wl_input.cpp the seat, wl_run.cpp the run itself.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/wayland/wl_connect.h"
#include "platform/wayland/wl_hack.h"
#include "platform/wayland/wl_protocols.h"

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace vt::wl {

// Destroys a protocol object if one is held, and forgets it, so that every tear-down path may
// run again (an object lost with a capability, then the whole seat) without a second destroy.
template <typename T>
void Release(T*& object, void (*destroy)(T*)) {
    if (object) destroy(object);
    object = nullptr;
}

struct WlState;

// One shared-memory buffer: its own memory-mapped file, XRGB8888, rows width x 4 apart.
struct WlBuffer {
    wl_buffer* buffer = nullptr;
    uint32_t* pixels = nullptr;
    size_t bytes = 0;
    bool busy = false;  // attached and not yet released by the compositor
};

struct WlOutput;

// A surface we draw on: a layer surface on one output, a full-screen window on one output
// (no layer-shell), or the one window of the window role.
struct WlSurface {
    WlState* state = nullptr;
    WlOutput* output = nullptr;  // null for the window role
    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    xdg_surface* xdgSurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    bool configured = false;
    int width = 0, height = 0;  // logical size, as configured
    int pendingWidth = 0, pendingHeight = 0;  // a toplevel's size until its configure ends
    int scale = 1;              // buffer scale: the output's
    int opaqueWidth = 0, opaqueHeight = 0;  // the opaque region given, in logical size
    // The frames: two buffers of the current pixel size, the painter made for that size,
    // and the frame callback that paces them.
    int bufferWidth = 0, bufferHeight = 0;
    WlBuffer buffers[2];
    WlBuffer* lastFrame = nullptr;  // the buffer of the painter's last frame
    std::unique_ptr<WlFramePainter> painter;
    wl_callback* frame = nullptr;
    bool waitingForBuffer = false;  // a frame is due but both buffers are with the compositor
    // For -delay: when the last frame was drawn and the last callback came (monotonic ns, 0:
    // none yet), and the time from one callback to the next (0: not seen yet).
    int64_t lastFrameNs = 0, lastCallbackNs = 0, callbackSpacingNs = 0;
};

// An output as the compositor describes it, and our surface on it (roles that cover outputs).
struct WlOutput {
    WlState* state = nullptr;
    uint32_t name = 0;  // the registry's name of its global
    wl_output* output = nullptr;
    int scale = 1;
    std::unique_ptr<WlSurface> surface;
};

struct WlState {
    WlRole role = WlRole::Window;
    const WlPainterMaker* makePainter = nullptr;
    int64_t minIntervalNs = 0;  // -delay: frames at least this far apart

    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* wmBase = nullptr;
    zwlr_layer_shell_v1* layerShell = nullptr;
    wl_seat* seat = nullptr;
    wl_pointer* pointer = nullptr;
    wl_keyboard* keyboard = nullptr;
    xkb_context* xkbContext = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* keyState = nullptr;
    bool pointerKnown = false;  // the pointer's position is known (it entered one of ours)
    double pointerX = 0, pointerY = 0;

    std::vector<std::unique_ptr<WlOutput>> outputs;
    std::unique_ptr<WlSurface> window;  // the window role's one window

    // How the run ends: set by any file, seen by the loop in wl_run.cpp.
    bool ended = false;
    int exitCode = 0;
    std::string failure;  // one line for stderr when the run failed
    bool lost = false;    // it ended because the connection failed
    // The lock of the one full-screen run on this compositor (wl_connect.cpp); -1 when none.
    int lockFd = -1;
};

// Ends the run with `code`; a non-empty `why` is the one line that says what went wrong.
void EndRun(WlState& state, int code, const std::string& why = std::string());

// The connection to the socket at `path` (`socket`: its name in messages), accepted by
// `deadlineMs`, or the one $WAYLAND_SOCKET hands over (`handedOver`). Null when there is
// none: `outcome` is then empty to go on to X (the socket is not there and $DISPLAY is set),
// else the exit code, its one line printed.
wl_display* Connect(const std::string& path, const std::string& socket, int64_t deadlineMs, bool& handedOver,
                    std::optional<int>& outcome);
// Whether another process holds the full-screen run of the compositor at `socketPath`;
// false when this one now holds it (in state.lockFd) or no lock can be had.
bool AnotherFullScreenRun(WlState& state, const std::string& socketPath);

// wl_globals.cpp: listens to the registry (call once, then roundtrip); frees all at the end.
void ListenToRegistry(WlState& state);
void ReleaseGlobals(WlState& state);
// Whether the role draws on every output (one surface each) rather than in one window.
bool CoversOutputs(WlRole role);

// wl_surfaces.cpp: the surface for an output (covering roles) or the one window.
std::unique_ptr<WlSurface> MakeOutputSurface(WlState& state, WlOutput& output);
std::unique_ptr<WlSurface> MakeWindow(WlState& state);
void DestroySurface(WlSurface& surface);
// Whether `surface` is one of ours (input events name the surface they concern).
bool IsOurSurface(const WlState& state, const wl_surface* surface);

// wl_buffers.cpp: draws and commits the next frame of a configured surface, when due.
void DrawFrame(WlSurface& surface);
void ReleaseBuffers(WlSurface& surface);

// wl_input.cpp: the seat's keyboard and pointer, as the role needs them.
void ListenToSeat(WlState& state);
void ReleaseSeat(WlState& state);

}  // namespace vt::wl
