// The application object and the framework's start-up: the one global SaverApp, and
// RunApplication, which a backend's main() calls once it has installed its platform.
#pragma once

#include "ui/win_app.h"

namespace vt {

// The product's title: the framework's default caption for its own message boxes.
inline constexpr const char* APP_TITLE = "SCRNSAVE: Velvet Tide 2.33";
// The single-instance lock's name (a named mutex on Windows, a selection on X11).
inline constexpr const char* SINGLE_INSTANCE_LOCK = "_VELVET_TIDE_SAVER";
// Room for the system directory that start-up asks for, and the whole installed-file path.
constexpr unsigned SYSTEM_DIRECTORY_ROOM = 250;
constexpr unsigned INSTALLED_PATH_SIZE = 300;

class SaverApp : public WinApp {
public:
    SaverApp();
    ~SaverApp() override;

    // Builds the installed-file path, decides the role and hands over. Every path but a
    // dialog that could not open ends the process with exit code 0; that one returns FALSE.
    BOOL InitInstance() override;
};

// The framework's start-up: fills m_pszExeName and m_lpCmdLine from the platform in force and
// calls InitInstance. Returns the process's exit code (0) when InitInstance returns.
int RunApplication();

// What a backend's main() returns: RunApplication's exit code, or 1 with one line on stderr
// ("velvet-tide: " and what failed) when a failure escapes it. Nothing of ours throws, but an
// allocation can fail (a frame buffer for a huge desktop): caught here, the run's objects
// unwind, so the display mode is given back, where an exception that no handler catches
// would end the process without unwinding anything.
int RunApplicationFromMain();

// The installed screen saver's path into `path` (INSTALLED_PATH_SIZE bytes): the system
// directory followed by the separator and "Velvet Tide.scr". A directory that cannot be read
// or does not fit leaves the path empty: there is nowhere to install to.
void BuildInstalledPath(char* path);

}  // namespace vt
