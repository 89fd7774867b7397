#include "ui/win_app.h"

namespace vt {

namespace {
// Constant-initialised, so it is valid before any static constructor runs.
WinApp* g_pApp = nullptr;
}  // namespace

WinApp::WinApp() {
    g_pApp = this;
}

WinApp::~WinApp() {
    if (g_pApp == this) g_pApp = nullptr;
}

WinApp* AfxGetApp() {
    return g_pApp;
}

}  // namespace vt
