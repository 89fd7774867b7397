#include "app/saver_app.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "ui/dialog_templates.h"
#include "app/installer.h"
#include "app/role_decision.h"
#include "platform/window_services.h"
#include "platform/platform.h"
#include "ui/config_dialog.h"

namespace vt {

namespace {

constexpr char INSTALLED_FILE_NAME[] = "Velvet Tide.scr";
// The longest directory we accept, the separator, the name and its terminator all fit.
static_assert(SYSTEM_DIRECTORY_ROOM - 1 + 1 + sizeof INSTALLED_FILE_NAME <= INSTALLED_PATH_SIZE);

// Constructed during static initialisation, before the framework's start-up runs.
SaverApp theApp;

}  // namespace

SaverApp::SaverApp() = default;
SaverApp::~SaverApp() = default;

// A length of SYSTEM_DIRECTORY_ROOM or more means the directory did not fit (the call tells
// the room it would need and writes nothing usable): treated like a failure, so the path
// stays inside its buffer whatever the call returns. A failed call leaves no path at all:
// the file name after a bare separator would be a file at the root of the file system,
// outside the user's own folders, and the installer would write there.
void BuildInstalledPath(char* path) {
    const UINT length = Win().GetSystemDirectoryA(path, SYSTEM_DIRECTORY_ROOM);
    if (length == 0 || length >= SYSTEM_DIRECTORY_ROOM) {
        path[0] = 0;
        return;
    }
    path[length] = PATH_SEPARATOR;
    std::strcpy(path + length + 1, INSTALLED_FILE_NAME);
}

BOOL SaverApp::InitInstance() {
    // Lives as long as the dialog runs: the help window shows it.
    char szInstalledPath[INSTALLED_PATH_SIZE];
    BuildInstalledPath(szInstalledPath);
    Win().Enable3dControlsStatic();

    // The installer test comes first: an installer start installs even while a copy runs.
    const RoleChoice choice = DecideRole(m_pszExeName, Win().GetCommandLineA(), m_lpCmdLine);
    if (choice.role == StartRole::Installer) {
        RunInstaller(choice.installerSource.c_str(), szInstalledPath);
    }
    // Another copy shows the dialog's window, as configuration dialog or as saver.
    if (Win().FindWindowA(nullptr, CONFIG_DIALOG_CAPTION) != nullptr) Win().exit(0);
    if (choice.role == StartRole::Preview) Win().exit(0);  // no preview is drawn
    // Two copies started at the same moment both look before either window exists, and the
    // later saver would take the earlier one's 640x480 for the desktop's mode. The lock lets
    // only one of them go on; a preview, which ends anyway, never takes it from a real start.
    if (!Win().ClaimSingleInstance(SINGLE_INSTANCE_LOCK)) Win().exit(0);

    StartConfigDialog(choice.role == StartRole::Saver, szInstalledPath);
    return FALSE;  // the dialog did not open
}

int RunApplication() {
    theApp.m_pszExeName = Win().GetExeName();
    theApp.m_lpCmdLine = ArgumentTail(Win().GetCommandLineA());
    theApp.m_pMainWnd = nullptr;
    // FALSE: the framework ends the application without a message loop.
    theApp.InitInstance();
    return 0;
}

int RunApplicationFromMain() {
    try {
        return RunApplication();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velvet-tide: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "velvet-tide: unexpected failure\n");
    }
    return 1;
}

}  // namespace vt
