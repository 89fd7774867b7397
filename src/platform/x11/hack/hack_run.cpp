// velvettide on an X server (what it does and lacks: hack_run.h): its run state and its loop.
#include "platform/x11/hack/hack_run.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/common/frame_pacing.h"
#include "platform/x11/hack/hack_cover.h"
#include "platform/x11/hack/hack_frames.h"
#include "platform/x11/hack/hack_window.h"
#include "platform/x11/x11_monotonic_clock.h"
#include "platform/x11/x11_randr.h"

namespace vt::hack {

namespace {

constexpr int EXIT_BAD_WINDOW = 2;

// Everything a run holds, from the open connection to its end.
struct XRunState {
    explicit XRunState(Display* open) : display(open), window(open) {}
    Display* display;
    HackWindow window;
    std::optional<HackCover> cover;    // --full-screen: our window over the screen instead
    std::optional<HackFrames> frames;  // once the window is known
    FramePacer pacer;
    MonotonicClock clock;
    bool ended = false;
    int exitCode = 0;
    std::string failure;  // the one line on stderr, empty for an end as asked
};

void EndRun(XRunState& state, int code, const std::string& why = std::string()) {
    if (state.ended) return;
    state.ended = true;
    state.exitCode = code;
    state.failure = why;
}

// Nothing can be put back through a connection that is gone, and Xlib ends the process when
// this returns: one line, and out.
int LostServer(Display*) {
    static const char message[] = "velvettide: lost the connection to the X server\n";
    ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
    (void)written;
    _exit(1);
}

std::string NoMemoryText(int width, int height) {
    return "not enough memory for a " + std::to_string(width) + "x" + std::to_string(height) + " picture";
}

// Holds a drawn frame until its show time: the one place the run's frames are paced.
int64_t Pace(XRunState& state) {
    WaitForShowTime(state.pacer, state.clock);
    return state.clock.NowNs();
}

// What came for the window drawn in; false when the run ends as asked.
bool HandleEvents(XRunState& state) {
    if (state.cover) return state.cover->HandleEvents();
    HackWindow& window = state.window;
    if (!window.HandleEvents()) return false;
    // A window destroyed under a request is how a daemon ends us; anything else is a fault.
    return !(window.RequestFailed() && !window.StillThere());
}

// Draws, paces and puts frames until the run ends.
void Loop(XRunState& state) {
    while (!state.ended) {
        if (!HandleEvents(state)) return EndRun(state, 0);
        const int width = state.cover ? state.cover->Width() : state.window.Width();
        const int height = state.cover ? state.cover->Height() : state.window.Height();
        if (!state.frames->Draw(width, height)) return EndRun(state, 1, NoMemoryText(width, height));
        const int64_t shown = Pace(state);
        if (!state.frames->Put(shown)) return EndRun(state, 1, NoMemoryText(width, height));
    }
}

// Takes the window, prepares the frames for it, and runs.
void Run(XRunState& state, const HackOptions& options, const SaverSettings& settings) {
    std::string error;
    if (options.target == Target::FullScreen) {
        HackCover& cover = state.cover.emplace(state.display);
        if (!cover.Open(error)) return EndRun(state, 1, error);
        state.frames.emplace(state.display, cover.Id(), cover.GetVisual(), cover.Depth(), settings, options.fps);
    } else {
        HackWindow& window = state.window;
        if (!window.Open(options, std::getenv("XSCREENSAVER_WINDOW"), error))
            return EndRun(state, EXIT_BAD_WINDOW, error);
        state.frames.emplace(state.display, window.Id(), window.GetVisual(), window.Depth(), settings, options.fps);
    }
    if (!state.frames->Usable()) return EndRun(state, 1, "the screen's pixels are of a kind that cannot be drawn");
    X11Randr randr(state.display);
    state.pacer.SetPeriod(RefreshPeriodNs(randr.RefreshHz()));
    Loop(state);
}

}  // namespace

std::string NoXServerText() {
    const char* name = std::getenv("DISPLAY");
    return std::string("cannot open the X display \"") + (name ? name : "") + "\"";
}

std::optional<int> RunOnXServer(const HackOptions& options, const SaverSettings& settings) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return std::nullopt;
    XSetIOErrorHandler(LostServer);
    int code = 0;
    {
        XRunState state(display);
        Run(state, options, settings);
        if (!state.failure.empty()) std::fprintf(stderr, "velvettide: %s\n", state.failure.c_str());
        code = state.exitCode;
    }  // the frames (their blocks, their GC), then the window, while the connection is open
    XCloseDisplay(display);
    return code;
}

}  // namespace vt::hack
