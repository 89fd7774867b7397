#include "platform/x11/x11_windows.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <ctime>

namespace vt {

// First cut: enough for the executable to link and start; dialogs follow.
X11Windows::X11Windows(Display* display, int argc, char** argv) : m_pDisplay(display) {
    for (int i = 0; i < argc; ++i) {
        if (i) m_strCommandLine += ' ';
        m_strCommandLine += argv[i];
    }
}
X11Windows::~X11Windows() = default;

const char* X11Windows::GetCommandLineA() { return m_strCommandLine.c_str(); }
std::string X11Windows::GetExeName() { return "velvet-tide"; }
UINT X11Windows::GetSystemDirectoryA(char* buffer, UINT size) {
    if (size) buffer[0] = 0;
    return 0;
}
UINT X11Windows::GetWindowsDirectoryA(char* buffer, UINT size) {
    if (size) buffer[0] = 0;
    return 0;
}
BOOL X11Windows::Enable3dControlsStatic() { return TRUE; }
HWND X11Windows::FindWindowA(const char*, const char*) { return nullptr; }
void X11Windows::ShellExecuteA(HWND, const char*, const char*, const char*, const char*, int) {}
void X11Windows::exit(int code) {
    XSync(m_pDisplay, False);
    std::exit(code);
}
intptr_t X11Windows::DoModal(const DialogTemplate&, HWND, DialogEvents&) { return -1; }
BOOL X11Windows::EndDialog(HWND, intptr_t) { return FALSE; }
HWND X11Windows::GetDlgItem(HWND, int) { return nullptr; }
BOOL X11Windows::SetWindowTextA(HWND, const char*) { return FALSE; }
LRESULT X11Windows::SendMessageA(HWND, UINT, WPARAM, LPARAM) { return 0; }
BOOL X11Windows::PostMessageA(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
int X11Windows::MessageBoxA(HWND, const char*, const char*, UINT) { return IDOK; }
BOOL X11Windows::SetWindowPos(HWND, HWND, int, int, int, int, UINT) { return FALSE; }
BOOL X11Windows::GetWindowRect(HWND, RECT*) { return FALSE; }
BOOL X11Windows::GetClientRect(HWND, RECT*) { return FALSE; }
BOOL X11Windows::IsIconic(HWND) { return FALSE; }
int X11Windows::GetSystemMetrics(int) { return 0; }
HICON X11Windows::LoadIconA(int) { return nullptr; }
HDC X11Windows::BeginPaint(HWND) { return nullptr; }
void X11Windows::EndPaint(HWND) {}
BOOL X11Windows::DrawIcon(HDC, int, int, HICON) { return FALSE; }
void X11Windows::DefaultPaint(HWND) {}
HCURSOR X11Windows::SetCursor(HCURSOR) { return nullptr; }
BOOL X11Windows::GetCursorPos(POINT* point) {
    point->x = point->y = 0;
    return FALSE;
}
BOOL X11Windows::PeekMessageA(MSG*, HWND, UINT, UINT, UINT) { return FALSE; }
DWORD X11Windows::GetTickCount() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<DWORD>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                              static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

}  // namespace vt
