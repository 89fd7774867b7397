// Velvet Tide.scr for Windows: installs the Win32 services and hands over to the application's
// start-up, which reads the command line itself (GetCommandLineA) as the framework's would.
#include "app/saver_app.h"
#include "platform/platform.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_display.h"
#include "platform/win32/win32_mode_watcher.h"
#include "platform/win32/win32_windows.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // A copy started to watch a switched run's display mode is nothing else.
    if (const auto watcherCode = vt::RunAsModeWatcherIfAsked()) return *watcherCode;
    vt::Win32Display gdi;
    vt::Win32Windows win;
    vt::PlatformScope platform(win, gdi);
    return vt::RunApplicationFromMain();
}
