// X11 window and dialog services (the WindowServices implementation): the dialogs, their
// messages and placement, input polling on FLTK's own Display*, the process and its folders.
// Each job it hands on has a file of its own: x11_process (command line, folders, browser),
// x11_dialogs (FLTK dialogs), x11_message_box, x11_full_screen (a run), x11_window_manager.
//
//   implements: command line and executable name from the running file; Windows/system
//               directories (XDG config/data, named at once and made by MakeFolderFor only
//               for a file about to be written; a short buffer is told the size needed); the
//               settings folder is the Windows directory, the user's own already; FindWindowA over top-level windows and window-manager frames, case
//               folded; ClaimSingleInstance (a selection the server arbitrates,
//               x11_instance_lock); ShellExecuteA (xdg-open, no shell); exit (flushes X first); modal
//               dialogs with nested modals and posted messages; message boxes; SetWindowPos
//               topmost over the whole screen (a run) or not, with or without a window
//               manager; GetWindowRect / GetClientRect, IsIconic; BeginPaint / DrawIcon /
//               EndPaint; hidden pointer with keyboard/pointer grabs; GetCursorPos; PeekMessageA
//               for key presses (Alt chords and F10 count as system keys; a quit signal or an
//               X error during a run counts as a key, so the run ends through its own
//               clean-up); GetTickCount (CLOCK_MONOTONIC, wrapping), the performance counter (its nanoseconds); icon 128; FLTK's options
//               preset so it never touches its preference files (x11_toolkit_options)
//   lacks:      WM_ICONERASEBKGND and WM_QUERYDRAGICON do nothing (the window manager draws
//               iconified windows, not us); under a window manager GetWindowRect is the client
//               area without the manager's frame; messages other than key presses are never
//               peeked; cursors other than the arrow and none
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/window_services.h"

typedef struct _XDisplay Display;

namespace vt {

class X11Dialog;
class X11Display;
class X11FullScreen;
class X11InstanceLock;

class X11Windows : public WindowServices {
public:
    // display is FLTK's (fl_display), already open; argv as main() got it.
    X11Windows(Display* display, int argc, char** argv);
    ~X11Windows() override;
    X11Windows(const X11Windows&) = delete;
    X11Windows& operator=(const X11Windows&) = delete;

    // The display side that draws the runs' frames: told each run's covering window, so that
    // under a compositor the frames go where the compositor shows them.
    void PutRunFramesThrough(X11Display& display);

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

private:
    X11Dialog* FindDialog(HWND hwnd) const;  // the open dialog with this handle, or nullptr
    X11Dialog* ActiveDialog() const;         // the innermost open dialog, or nullptr
    void CheckQuitOutsideRun();
    UINT XdgDirectory(const char* variable, const char* fallback, char* buffer, UINT size);

    // The paint DC of BeginPaint (its handle is this record's address): the dialog painted.
    struct PaintContext {
        X11Dialog* dialog = nullptr;
    };

    Display* m_pDisplay;
    std::string m_strCommandLine;
    std::string m_strExePath;
    std::vector<X11Dialog*> m_dialogs;  // open dialogs, outermost first
    std::vector<pid_t> m_children;      // browsers started by ShellExecuteA, not yet reaped
    PaintContext m_paint;
    std::unique_ptr<X11FullScreen> m_pFullScreen;  // the run's state and its handling
    std::unique_ptr<X11InstanceLock> m_pInstanceLock;  // held until the process ends
};

}  // namespace vt
