// velvettide: the Velvet Tide plasma as an XScreenSaver display mode. It draws where the
// daemon (or the user) tells it, starting from the settings the Velvet Tide dialog saved, and
// ends the moment it is told to: a quit signal, or the destruction of its window. On X it never
// switches modes, grabs input, opens a dialog or looks for another copy of itself; it links
// the display side of the X11 backend only, no toolkit. Where $WAYLAND_DISPLAY names a
// compositor it can reach, it draws there natively instead (there no daemon covers the
// screen, so -root takes the keyboard and ends on input itself), unless it was given an X
// window: -window-id, $XSCREENSAVER_WINDOW.
//
// This file only reads the options and chooses: each backend owns its run, loop and pacing
// (hack_run.h, wl_hack.h), and they are tried in the order of the table below.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/autostart_file.h"
#include "app/hack_options.h"
#include "idle_command.h"
#include "platform/running_file.h"
#include "platform/xdg_folders.h"
#include "settings/settings_file.h"
#if VT_WAYLAND
#include "platform/wayland/wl_hack.h"
#endif
#if VT_X11
#include "platform/x11/hack/hack_run.h"
#include "platform/x11/hack/xscreensaver_file.h"
#endif

namespace {

using vt::hack::HackOptions;

constexpr int EXIT_BAD_INPUT = 2;

int Complain(const std::string& problem, int code) {
    std::fprintf(stderr, "velvettide: %s\n", problem.c_str());
    return code;
}

// The daemon ends a hack with a signal and expects it gone at once; there is nothing to put
// back (no mode, no grab), and the shared-memory segment is already marked for removal.
void EndAtOnce(int) { _exit(0); }

// The record a run draws: the saved settings (read, never made) with the options' fields
// replaced.
vt::SaverSettings RunSettings(const HackOptions& options) {
    const std::string path = vt::SettingsFilePath(vt::XdgFolderPath("XDG_CONFIG_HOME", "/.config"));
    const vt::SaverSettings saved = path.empty() ? vt::DEFAULT_SETTINGS : vt::ReadSettingsFile(path);
    return ApplyOptions(saved, options);
}

// The desktops velvettide draws on, in the order they are tried: the first that can be
// reached runs. A run answers nothing when its desktop cannot be reached (or is not the one
// the options ask for); `unreached` then says so in one line.
struct Backend {
    const char* name;
    std::optional<int> (*run)(const HackOptions&, const vt::SaverSettings&);
    std::string (*unreached)();
};

#if VT_WAYLAND
std::string NoCompositorText() { return "no Wayland compositor to draw on ($WAYLAND_DISPLAY)"; }
#endif

constexpr Backend BACKENDS[] = {
#if VT_WAYLAND
    {"wayland", vt::wl::RunPlasmaOnCompositor, NoCompositorText},
#endif
#if VT_X11
    {"x11", vt::hack::RunOnXServer, vt::hack::NoXServerText},
#endif
};

// --add-to-xscreensaver, --remove-from-xscreensaver: the daemon's list, not a run.
int EditDaemonList(const HackOptions& options) {
#if VT_X11
    using namespace vt::hack;
    const char* home = std::getenv("HOME");
    if (!home || !*home) return Complain("HOME is not set: no ~/.xscreensaver to edit", EXIT_BAD_INPUT);
    const ListFileResult r = EditXScreenSaverFile(std::string(home) + "/.xscreensaver", XSCREENSAVER_DEFAULTS,
                                                  options.addToList ? ListAction::Add : ListAction::Remove, options.only);
    if (r.exitCode != 0) return Complain(r.message, r.exitCode);
    std::printf("velvettide: %s\n", r.message.c_str());
    return 0;
#else
    (void)options;
    return Complain("built without X11: there is no XScreenSaver daemon to list it for", EXIT_BAD_INPUT);
#endif
}

// --add-to-autostart, --remove-from-autostart: the login's entry for the idle watcher.
int EditAutostart(const HackOptions& options) {
    using namespace vt::hack;
    const AutostartResult r = options.removeFromAutostart
                                  ? RemoveFromAutostart(AutostartFolder())
                                  : AddToAutostart(AutostartFolder(), vt::RunningFile("/proc/self/exe"), options.autostartSeconds);
    if (r.exitCode != 0) return Complain(r.message, r.exitCode);
    std::printf("velvettide: %s\n", r.message.c_str());
    return 0;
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
    if (options.addToList || options.removeFromList) return EditDaemonList(options);
    if (options.autostartSeconds || options.removeFromAutostart) return EditAutostart(options);
    if (options.idleSeconds) return vt::idle::RunIdleCommand(options.idleSeconds, options.verbose);

    struct sigaction action = {};
    action.sa_handler = EndAtOnce;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);

    const vt::SaverSettings settings = RunSettings(options);
    for (const Backend& backend : BACKENDS)
        if (const std::optional<int> code = backend.run(options, settings)) return *code;
    return Complain(BACKENDS[std::size(BACKENDS) - 1].unreached(), 1);
}
