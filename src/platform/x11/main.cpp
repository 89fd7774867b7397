// velvet-tide for X11: opens the display and hands it to FLTK (so the dialogs, the run loop
// and the display code share one connection), installs the X11 services and hands over to
// the application's start-up. The command line is not parsed here: it goes whole into
// GetCommandLineA, as the start-up expects.
#include <FL/Fl.H>
#include <FL/x.H>

#include <cstdio>
#include <cstdlib>

#include "app/saver_app.h"
#include "platform/platform.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_session.h"
#include "platform/x11/x11_windows.h"

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig, reached through FLTK's Xft text, keeps caches it never frees; that is theirs,
// not a leak of ours, and must not turn a clean exit into a failed one in sanitised builds.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libXft.so\n";
}
#endif

int main(int argc, char** argv) {
    // FLTK would exit with a message of its own when the display cannot be opened; open it
    // here so that the user gets one clear line and exit code 1, then hand it to FLTK.
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        // On a Wayland desktop without Xwayland there is no X display at all: say that, and
        // where one comes from there, rather than name an empty display.
        const char* name = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if (name && *name)
            std::fprintf(stderr, "velvet-tide: cannot open the X display \"%s\"\n", name);
        else if (wayland && *wayland)
            std::fprintf(stderr, "velvet-tide: no X display (DISPLAY is not set): on a Wayland desktop it runs through Xwayland\n");
        else
            std::fprintf(stderr, "velvet-tide: no X display (DISPLAY is not set)\n");
        return 1;
    }
    fl_open_display(display);

    vt::X11Display gdi(fl_display);
    // After the display services are made, so that these handlers are the ones in force.
    vt::InstallSessionHandlers();
    vt::X11Windows win(fl_display, argc, argv);
    win.PutRunFramesThrough(gdi);
    vt::PlatformScope platform(win, gdi);
    return vt::RunApplicationFromMain();
}
