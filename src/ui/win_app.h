// Our stand-in for the framework's application object (CWinApp): the fields start-up reads and
// the one virtual the framework calls. Exactly one application object exists (SaverApp); it
// registers itself when constructed, so the dialog base can find the main window.
#pragma once

#include <string>

#include "platform/win_types.h"

namespace vt {

class Dialog;

class WinApp {
public:
    WinApp();
    virtual ~WinApp();
    WinApp(const WinApp&) = delete;
    WinApp& operator=(const WinApp&) = delete;

    // Called once by the framework's start-up (RunApplication) after the fields below are
    // filled. FALSE: the framework ends the application without a message loop.
    virtual BOOL InitInstance() = 0;

    // The executable's file name without directory and extension.
    std::string m_pszExeName;
    // The argument tail of the command line; start-up shortens it in place.
    std::string m_lpCmdLine;
    // The application's main window: the owner of dialogs started without a parent.
    Dialog* m_pMainWnd = nullptr;
};

// The one application object, or nullptr before it was constructed.
WinApp* AfxGetApp();

}  // namespace vt
