// velvettide: the Velvet Tide plasma as an XScreenSaver display mode. It draws where the
// daemon (or the user) tells it, starting from the settings the Velvet Tide dialog saved, and
// ends the moment it is told to: a quit signal, or the destruction of its window. On X it never
// switches modes, grabs input, opens a dialog or looks for another copy of itself; it links
// the display side of the X11 backend only, no toolkit. Where $WAYLAND_DISPLAY names a
// compositor it can reach, it draws there natively instead (the Wayland backend, given the
// plasma as painters; there no daemon covers the screen, so -root takes the keyboard and
// ends on input itself), unless it was given an X window: -window-id, $XSCREENSAVER_WINDOW.
#include <X11/Xlib.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/x11/hack/hack_frames.h"
#include "platform/x11/hack/hack_options.h"
#include "platform/x11/hack/hack_painter.h"
#include "platform/x11/hack/hack_window.h"
#include "platform/x11/hack/xscreensaver_file.h"
#include "platform/x11/x11_process.h"
#include "settings/settings_file.h"
#if VT_WAYLAND
#include "platform/wayland/wl_hack.h"
#endif

namespace {

constexpr int EXIT_BAD_INPUT = 2;

int Complain(const std::string& problem, int code) {
    std::fprintf(stderr, "velvettide: %s\n", problem.c_str());
    return code;
}

// The daemon ends a hack with a signal and expects it gone at once; there is nothing to put
// back (no mode, no grab), and the shared-memory segment is already marked for removal.
void EndAtOnce(int) { _exit(0); }

int LostServer(Display*) {
    static const char message[] = "velvettide: lost the connection to the X server\n";
    ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
    (void)written;
    _exit(1);
}

// The settings file the Velvet Tide dialog writes; read, never made.
std::string SavedSettingsPath() {
    return vt::SettingsFilePath(vt::XdgFolderPath("XDG_CONFIG_HOME", "/.config"));
}

// The record a run draws: the saved settings with the options' fields replaced.
vt::SaverSettings RunSettings(const vt::hack::HackOptions& options) {
    const std::string path = SavedSettingsPath();
    const vt::SaverSettings saved = path.empty() ? vt::DEFAULT_SETTINGS : vt::ReadSettingsFile(path);
    return ApplyOptions(saved, options);
}

#if VT_WAYLAND
// The plasma for the Wayland backend: a painter per surface size.
class WaylandPainter final : public vt::wl::WlFramePainter {
public:
    WaylandPainter(int width, int height, const vt::SaverSettings& settings, bool fps)
        : m_painter(width, height, settings, fps) {}
    void Paint(uint32_t* pixels, const uint32_t* previous) override { m_painter.Paint(pixels, previous); }

private:
    vt::hack::HackPainter m_painter;
};

// The run on a Wayland compositor, when one is named and reachable and no X window was given.
std::optional<int> RunOnWayland(const vt::hack::HackOptions& options) {
    using vt::hack::Target;
    const char* daemonWindow = std::getenv("XSCREENSAVER_WINDOW");
    if (options.target == Target::WindowId || (daemonWindow && *daemonWindow)) return std::nullopt;
    const vt::wl::WlRole role = options.target == Target::Root         ? vt::wl::WlRole::Overlay
                                : options.target == Target::Background ? vt::wl::WlRole::Background
                                                                       : vt::wl::WlRole::Window;
    const vt::SaverSettings settings = RunSettings(options);
    const vt::wl::WlPainterMaker makePainter = [&](int width, int height) -> std::unique_ptr<vt::wl::WlFramePainter> {
        try {
            return std::make_unique<WaylandPainter>(width, height, settings, options.fps);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    };
    return vt::wl::RunOnCompositor(role, makePainter);
}
#endif

// Draws until the window ends or a request fails for good; the exit code.
int Run(Display* display, const vt::hack::HackOptions& options) {
    using namespace vt::hack;
    const vt::SaverSettings settings = RunSettings(options);

    std::string error;
    HackWindow window(display);
    if (!window.Open(options, std::getenv("XSCREENSAVER_WINDOW"), error)) return Complain(error, EXIT_BAD_INPUT);
    HackFrames frames(display, window.Id(), window.GetVisual(), window.Depth(), settings, options.fps);
    if (!frames.Usable()) return Complain("the screen's pixels are of a kind that cannot be drawn", 1);

    for (;;) {
        if (!window.HandleEvents()) return 0;
        // A window destroyed under a request is how a daemon ends us; anything else is a fault.
        if (window.RequestFailed() && !window.StillThere()) return 0;
        if (!frames.Show(window.Width(), window.Height()))
            return Complain("not enough memory for a " + std::to_string(window.Width()) + "x" +
                                std::to_string(window.Height()) + " picture", 1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vt::hack;
    HackOptions options;
    std::string error;
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (!ParseHackOptions(args, options, error)) return Complain(error, EXIT_BAD_INPUT);
    if (options.help) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(VersionText(), stdout);
        return 0;
    }
    if (options.addToList || options.removeFromList) {
        const char* home = std::getenv("HOME");
        if (!home || !*home) return Complain("HOME is not set: no ~/.xscreensaver to edit", EXIT_BAD_INPUT);
        const ListFileResult r = EditXScreenSaverFile(std::string(home) + "/.xscreensaver", XSCREENSAVER_DEFAULTS,
                                                      options.addToList ? ListAction::Add : ListAction::Remove, options.only);
        if (r.exitCode != 0) return Complain(r.message, r.exitCode);
        std::printf("velvettide: %s\n", r.message.c_str());
        return 0;
    }

    struct sigaction action = {};
    action.sa_handler = EndAtOnce;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);

#if VT_WAYLAND
    if (const std::optional<int> code = RunOnWayland(options)) return *code;
#endif
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        const char* name = std::getenv("DISPLAY");
        return Complain(std::string("cannot open the X display \"") + (name ? name : "") + "\"", 1);
    }
    XSetIOErrorHandler(LostServer);

    const int code = Run(display, options);
    XCloseDisplay(display);
    return code;
}
