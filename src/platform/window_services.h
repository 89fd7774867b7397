// The window, dialog and system operations the program relies on. Each backend implements
// this class; portable code reaches the one in force through Win() (platform/platform.h).
// Names and meanings are those of the Windows / MFC operations they stand for.
#pragma once

#include <string>

#include "platform/dialog_template.h"
#include "platform/win_types.h"

namespace vt {

// What a backend calls back into while it runs a modal dialog. Implemented by our dialog base
// (ui/dialog.h); a backend never sees a dialog class.
class DialogEvents {
public:
    virtual ~DialogEvents() = default;
    // The window exists with all its controls (hwnd is the dialog); WM_INITDIALOG.
    virtual BOOL OnInitDialogMessage(HWND hwnd) = 0;
    // WM_COMMAND: a notification (BN_CLICKED, EN_CHANGE) from control `id`. Enter arrives as
    // BN_CLICKED from IDOK; Escape and the close box as BN_CLICKED from IDCANCEL.
    virtual void OnCommandMessage(UINT notification, int id) = 0;
    // WM_PAINT: the window needs painting. A backend sends the first one once the dialog is
    // shown, and further ones whenever it has been covered or changed.
    virtual void OnPaintMessage() = 0;
    // WM_QUERYDRAGICON: the icon to show while the minimised window is dragged; nullptr lets
    // the system choose. Backends whose window manager never asks simply never call it.
    virtual HICON OnQueryDragIconMessage() { return nullptr; }
};

class WindowServices {
public:
    virtual ~WindowServices() = default;

    // ---- process and start-up ----

    // The whole command line, program path first (a path with blanks quoted).
    virtual const char* GetCommandLineA() = 0;
    // The running executable's file name without directory and extension (m_pszExeName).
    virtual std::string GetExeName() = 0;
    // The system directory (where "Velvet Tide.scr" is installed), without a closing
    // separator, into buffer of `size` bytes. Returns its length without the terminating NUL
    // when it fits; when the buffer is too small, the size needed including the NUL (so the
    // result is >= size) and the buffer's content is not to be used; 0 on failure.
    virtual UINT GetSystemDirectoryA(char* buffer, UINT size) = 0;
    // The Windows directory, same contract. Its "tide2.ini" is read only where the user's own
    // file (below) does not exist: settings an older copy or an administrator left there.
    virtual UINT GetWindowsDirectoryA(char* buffer, UINT size) = 0;
    // The user's own folder for "tide2.ini", same contract: its file is read first, and OK saves
    // into it, never into the Windows directory. Windows: "%APPDATA%\Velvet Tide"; a backend
    // whose Windows directory is the user's own folder already (X11) answers that one.
    virtual UINT GetSettingsDirectoryA(char* buffer, UINT size) = 0;
    // Any directory above may be answered before it exists, on a backend that makes its
    // folders only when a file is first written into them (a start that only reads leaves no
    // empty folder behind). A caller about to write `file` into one calls this first: it makes
    // the directory the file goes into where that is one of the three and missing. TRUE when
    // the directory is there now; FALSE, nothing can be written there. Windows' own system
    // and Windows directories always exist; the user's settings folder is made here.
    virtual BOOL MakeFolderFor(const char* file) = 0;
    // The framework's 3-D control look; nothing to do outside Windows.
    virtual BOOL Enable3dControlsStatic() = 0;
    // A top-level window whose title equals `title` without regard to case, or nullptr.
    // className is always nullptr here.
    virtual HWND FindWindowA(const char* className, const char* title) = 0;
    // The lock that makes the single-instance test atomic: two copies started at the same
    // moment both look for a window before either has one. Claims the lock `name` for this
    // process, which holds it until it ends; FALSE when another copy holds it already.
    // Windows: a named mutex (CreateMutexA, then ERROR_ALREADY_EXISTS); X11: ownership of a
    // selection, which the server hands to one client only. A backend without such a lock
    // answers TRUE and leaves the decision to the window lookup alone. Every backend says
    // which it does (no default): one that forgot would let two savers run at once.
    virtual BOOL ClaimSingleInstance(const char* name) = 0;
    // Opens a web address in the user's browser. Never runs a shell.
    virtual void ShellExecuteA(HWND hwnd, const char* verb, const char* file,
                               const char* parameters, const char* directory, int show) = 0;
    // Ends the process with `code` after its exit work. The simulated desktop makes this
    // observable to a test instead of ending the test process.
    [[noreturn]] virtual void exit(int code) = 0;

    // ---- modal dialogs ----

    // Creates the window from `tmpl` (owner `parent`, may be nullptr), calls
    // events.OnInitDialogMessage, shows it, and dispatches until EndDialog is called on it;
    // returns the value given to EndDialog, or -1 when the window could not be made.
    virtual intptr_t DoModal(const DialogTemplate& tmpl, HWND parent, DialogEvents& events) = 0;
    // Ends the modal loop of `hwnd` with `result` once the current handler returns.
    virtual BOOL EndDialog(HWND hwnd, intptr_t result) = 0;
    // The control `id` of dialog `hwnd`, or nullptr.
    virtual HWND GetDlgItem(HWND hwnd, int id) = 0;
    // Sets a window's text: the caption of a dialog, the text of a control. Setting an edit
    // control's text from the program sends no EN_CHANGE.
    virtual BOOL SetWindowTextA(HWND hwnd, const char* text) = 0;
    // Sends a message and returns its result. Backends answer at least: TBM_GETPOS and
    // TBM_SETPOS (wParam TRUE redraws; the position is clamped to 0..100), BM_GETCHECK and
    // BM_SETCHECK (a state beyond what the box's style allows is clamped to it: 2 on a
    // two-state box stores 1, a three-state box keeps it), WM_SETICON (ICON_BIG /
    // ICON_SMALL), WM_ICONERASEBKGND.
    virtual LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // Queues a message, handled once the handler that posted it has returned. Backends answer
    // at least EM_SETSEL (-1, 1: no selection).
    virtual BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // A modal message box; returns when the user closed it (IDOK). owner may be nullptr and
    // caption nullptr (the system's default caption, "Error").
    virtual int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) = 0;

    // ---- window placement and painting ----

    // Moves, sizes and restacks at once; insertAfter is HWND_TOPMOST or HWND_NOTOPMOST.
    virtual BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy,
                              UINT flags) = 0;
    // The window's rectangle in screen coordinates.
    virtual BOOL GetWindowRect(HWND hwnd, RECT* rect) = 0;
    // The rectangle inside the window's frame, with its top left corner at (0, 0); a
    // control's is its own size. FALSE for an unknown window.
    virtual BOOL GetClientRect(HWND hwnd, RECT* rect) = 0;
    // Whether the dialog is minimised; FALSE for anything else.
    virtual BOOL IsIconic(HWND hwnd) = 0;
    // SM_CXICON and SM_CYICON, the size DrawIcon draws an icon at; 0 for any other index.
    virtual int GetSystemMetrics(int index) = 0;
    // The application icon, resource 128.
    virtual HICON LoadIconA(int resourceId) = 0;
    // Paint bracket of WM_PAINT (CPaintDC): the DC to paint a minimised window's icon on.
    virtual HDC BeginPaint(HWND hwnd) = 0;
    virtual void EndPaint(HWND hwnd) = 0;
    // Draws `icon` (from LoadIconA) with its top left corner at (x, y) of the paint DC, at the
    // size GetSystemMetrics gives; FALSE for an unknown DC or icon.
    virtual BOOL DrawIcon(HDC dc, int x, int y, HICON icon) = 0;
    // The framework's own painting of the dialog (CWnd::Default for WM_PAINT).
    virtual void DefaultPaint(HWND hwnd) = 0;

    // ---- pointer, keyboard, clock ----

    // nullptr hides the pointer; returns the previous cursor.
    virtual HCURSOR SetCursor(HCURSOR cursor) = 0;
    // The pointer's position in screen coordinates.
    virtual BOOL GetCursorPos(POINT* point) = 0;
    // Looks for a message for `hwnd` within [filterMin, filterMax] without dispatching
    // anything; with PM_REMOVE the one found is taken off the queue. Non-zero when found.
    // Only WM_KEYDOWN is ever asked for; Alt-chords and F10 arrive as WM_SYSKEYDOWN.
    virtual BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax,
                              UINT removeFlags) = 0;
    // Milliseconds since some fixed start, unsigned 32-bit, wrapping around.
    virtual DWORD GetTickCount() = 0;
    // A count that only rises, QueryPerformanceFrequency counts a second: how long a stretch
    // of work took, far finer than the tick count. TRUE with the count, FALSE where there is
    // no such counter.
    virtual BOOL QueryPerformanceCounter(LARGE_INTEGER* count) = 0;
    virtual BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) = 0;
};

}  // namespace vt
