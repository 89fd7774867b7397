// Win32 window and dialog services: each operation is the Windows call of the same name, with
// our dialog base run over real modal dialogs made from the templates' own bytes
// (dialog_resource.h) by DialogBoxIndirectParamA.
//
//   implements: GetCommandLineA, the executable's name (GetModuleFileNameA without folder and
//               extension), GetSystemDirectoryA, GetWindowsDirectoryA, the user's settings
//               folder "%APPDATA%\Velvet Tide" (the known folder, SHGetFolderPathA; made
//               by MakeFolderFor, one level, never on reading; the system's directories
//               exist, so it makes nothing else), FindWindowA, the
//               single-instance lock (a named mutex held until the process ends),
//               ShellExecuteA, exit; modal dialogs with WM_INITDIALOG, WM_COMMAND (Enter,
//               Escape and the close box as the system sends them), WM_PAINT and
//               WM_QUERYDRAGICON delivered to the dialog base, centred as the framework
//               centres them; GetDlgItem, SetWindowTextA (an edit's EN_CHANGE caused by the
//               program itself is not passed on), SendMessageA, PostMessageA, MessageBoxA,
//               EndDialog; SetWindowPos, GetWindowRect, GetClientRect, IsIconic,
//               GetSystemMetrics, LoadIconA (icon 128 of the program's file), BeginPaint,
//               EndPaint, DrawIcon, the default painting (DefWindowProc); SetCursor,
//               GetCursorPos, PeekMessageA, GetTickCount, QueryPerformanceCounter/Frequency; trackbars (common controls)
//               registered at start; a C++ exception out of a handler is carried past the
//               system's frames (the dialog ends, DoModal throws it on)
//   lacks:      Enable3dControlsStatic does nothing (the system draws its controls in 3-D)
#pragma once

#include <memory>
#include <string>

#include "platform/window_services.h"

namespace vt {

class Win32Windows final : public WindowServices {
public:
    Win32Windows();
    ~Win32Windows() override;
    Win32Windows(const Win32Windows&) = delete;
    Win32Windows& operator=(const Win32Windows&) = delete;

    const char* GetCommandLineA() override;
    std::string GetExeName() override;
    UINT GetSystemDirectoryA(char* buffer, UINT size) override;
    UINT GetWindowsDirectoryA(char* buffer, UINT size) override;
    UINT GetSettingsDirectoryA(char* buffer, UINT size) override;
    BOOL MakeFolderFor(const char* file) override;
    BOOL Enable3dControlsStatic() override;
    HWND FindWindowA(const char* className, const char* title) override;
    BOOL ClaimSingleInstance(const char* name) override;
    void ShellExecuteA(HWND hwnd, const char* verb, const char* file, const char* parameters,
                       const char* directory, int show) override;
    [[noreturn]] void exit(int code) override;

    intptr_t DoModal(const DialogTemplate& tmpl, HWND parent, DialogEvents& events) override;
    BOOL EndDialog(HWND hwnd, intptr_t result) override;
    HWND GetDlgItem(HWND hwnd, int id) override;
    BOOL SetWindowTextA(HWND hwnd, const char* text) override;
    LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) override;

    BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy,
                      UINT flags) override;
    BOOL GetWindowRect(HWND hwnd, RECT* rect) override;
    BOOL GetClientRect(HWND hwnd, RECT* rect) override;
    BOOL IsIconic(HWND hwnd) override;
    int GetSystemMetrics(int index) override;
    HICON LoadIconA(int resourceId) override;
    HDC BeginPaint(HWND hwnd) override;
    void EndPaint(HWND hwnd) override;
    BOOL DrawIcon(HDC dc, int x, int y, HICON icon) override;
    void DefaultPaint(HWND hwnd) override;

    HCURSOR SetCursor(HCURSOR cursor) override;
    BOOL GetCursorPos(POINT* point) override;
    BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax,
                      UINT removeFlags) override;
    DWORD GetTickCount() override;
    BOOL QueryPerformanceCounter(LARGE_INTEGER* count) override;
    BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) override;

    struct State;

private:
    std::unique_ptr<State> m_pState;
};

}  // namespace vt
