// The simulated desktop: one object that implements both service interfaces for tests, with a
// real pixel store, display modes that may be refused, scripted pointer, keys and clock, and
// dialogs run as control state that a script clicks, drags and types into.
//
// Implements (window half, sim_windows.cpp):
//   [x] command line, exe name, Windows/system folders (test-chosen; length 0 injectable)
//   [x] FindWindowA over top-level windows (foreign ones a test adds, open dialogs)
//   [x] ShellExecuteA recorded, never run; exit() recorded and thrown as ProcessExit
//   [x] DoModal from a DialogTemplate, nested, driven by one script queue; EndDialog
//   [x] controls: sliders (0..100), auto check boxes, push buttons, edits with selection
//   [x] SendMessageA TBM_GETPOS/SETPOS, BM_GETCHECK/SETCHECK, WM_SETICON, WM_ICONERASEBKGND,
//       EM_SETSEL; PostMessageA EM_SETSEL applied once the running handler returns
//   [x] message boxes recorded and answered IDOK (no script step consumed)
//   [x] SetWindowPos / GetWindowRect with real rectangles and the topmost state
//   [x] pointer timeline, key-down / sys-key-down queue, scripted clock
//   [x] IsIconic (test-set), BeginPaint/EndPaint/DrawIcon/DefaultPaint recorded
//   [ ] no real window stacking beyond the topmost flag; no keyboard focus beyond edits
// Implements (display half, sim_display.cpp):
//   [x] a screen of any size and depth 4 (1-2-1), 8 (3-3-2), 15 (5-5-5), 16 (5-6-5), 24, 32
//   [x] GetDeviceCaps, GetNearestColor (15-bit screens report 16 and round differently)
//   [x] ChangeDisplaySettingsA against a list of accepted modes; every call recorded
//   [x] display / memory DCs, DIB sections (16 BI_RGB / BI_BITFIELDS, 24, 32), SelectObject
//   [x] BitBlt and unscaled StretchDIBits, converting formats, clipped to both surfaces
//   [x] failure injection, live DC / bitmap counts, misuse recorded as faults
//   [x] TextOutA recorded with the DC's colour and background mode (draws no pixels)
//   [ ] no scaling, no raster operations but SRCCOPY, no palettes (8-bit DIBs are refused)
//
// Everything the program does is written to one call log (name and arguments), so a test can
// check the order of events. Each operation can be given a hook that runs at its start (after
// it was logged): a test can look at the state there or throw through the program.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/window_services.h"
#include "platform/display_services.h"
#include "platform/platform.h"
#include "platform/sim/sim_pixels.h"
#include "platform/win_types.h"

namespace vt::sim {

// ---- what a test catches ----

// Thrown by exit(): the process would have ended here with `code`.
struct ProcessExit {
    int code;
};

// A modal loop needs the user but the test's script has no step left. Fails the test loudly
// instead of hanging it.
class ScriptExhausted : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A script step that cannot be carried out (no such control, a click on a slider, ...).
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs `body` and returns the code given to exit(), or -1 when `body` returned normally.
int RunUntilExit(const std::function<void()>& body);

// ---- records a test inspects ----

// A screen mode. bits: 8, 15 (5-5-5, reported as 16), 16 (5-6-5), 24 or 32.
struct ScreenMode {
    int width;
    int height;
    int bits;
    bool operator==(const ScreenMode&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const ScreenMode& m) {
    return out << m.width << "x" << m.height << "x" << m.bits;
}

// One line of the call log.
struct CallRecord {
    std::string name;  // the operation's name, e.g. "BitBlt"
    std::string args;  // its arguments, comma-separated, for reading a failing test
};

struct ModeChange {
    DEVMODEA mode;  // a copy of what the program passed (zeros when it passed nullptr)
    bool nullMode;  // the program passed nullptr (back to the desktop's own mode)
    DWORD flags;
    LONG result;
};

// What the last StretchDIBits read from: the program's pixel pointer and a copy of its header,
// so a test can compare the screen with the picture the program meant to show.
struct DibSource {
    const void* bits;
    BITMAPINFO info;
};

struct MessageBoxRecord {
    HWND owner;
    std::string text;
    std::optional<std::string> caption;  // nullopt: the program passed nullptr
    UINT type;
};

struct TextOutRecord {
    HDC dc;
    int x, y;
    std::string text;  // the `length` characters passed
    COLORREF colour;   // the DC's text colour at the time
    int bkMode;        // the DC's background mode at the time (OPAQUE until set)
};

struct ShellExecuteRecord {
    HWND hwnd;
    std::optional<std::string> verb, file, parameters, directory;
    int show;
};

// A control of an open dialog, as a test sees it.
struct SimControl {
    int id;
    ControlKind kind;
    HWND hwnd;
    std::string text;  // caption of buttons and labels, contents of edits
    DWORD style, exStyle;
    int pos = 0;    // slider position, 0..100
    int check = 0;  // check box state
    int selStart = 0, selEnd = 0;  // edit selection, start <= end; equal: only a caret
};

// A dialog that DoModal ran (or runs).
struct DialogRecord {
    HWND hwnd;
    int resourceId;
    HWND parent;
    std::string caption;  // its caption when it closed (or now, while open)
    bool open;
    intptr_t result;  // what DoModal returned; meaningful once closed
    HICON bigIcon, smallIcon;
};

// ---- the desktop ----

class SimDesktop final : public WindowServices, public DisplayServices {
public:
    // A desktop in `desktop` mode, filled with the wallpaper, accepting its own mode and
    // 640x480 at 16 bits. Installs itself as the platform until destroyed.
    explicit SimDesktop(ScreenMode desktop = {1024, 768, 32});
    ~SimDesktop() override;
    SimDesktop(const SimDesktop&) = delete;
    SimDesktop& operator=(const SimDesktop&) = delete;

    // ================= test-facing API: set-up =================

    // -- screen and modes --
    // The modes ChangeDisplaySettingsA accepts (replaces the list; the desktop's own mode is
    // only accepted if listed). A request for 16 bits matches a listed 15- or 16-bit mode.
    void SetAcceptedModes(std::vector<ScreenMode> modes);
    // What the desktop draws on a fresh screen and after every mode switch: 0x00RRGGBB for
    // each pixel. The default is a deterministic pattern with every channel varying.
    void SetWallpaper(std::function<uint32_t(int x, int y)> rgb);
    // Writes one pixel of the screen (0x00RRGGBB, converted to the screen's format).
    void SetScreenPixel(int x, int y, uint32_t rgb);

    // -- failures and hooks --
    // Makes the next `count` calls of `op` fail (count < 0: every call until StopFailing).
    // Ops that can fail: CreateDCA, CreateCompatibleDC, CreateDIBSection, SelectObject,
    // BitBlt, StretchDIBits, ChangeDisplaySettingsA, TextOutA, GetWindowsDirectoryA,
    // GetSystemDirectoryA, DoModal.
    void FailNext(const std::string& op, int count = 1);
    void FailAlways(const std::string& op) { FailNext(op, -1); }
    void StopFailing(const std::string& op);
    // Runs `hook` at the start of every call of `op` (after it was logged); an empty function
    // removes it. The hook may throw to take the program down a path of the test's choice.
    void OnCall(const std::string& op, std::function<void()> hook);

    // -- process --
    void SetCommandLine(std::string commandLine);
    void SetExeName(std::string exeName);
    // Folders answered by GetWindowsDirectoryA / GetSystemDirectoryA (a test's temp dirs).
    // Unset, they answer length 0.
    void SetWindowsDirectory(std::string path);
    void SetSystemDirectory(std::string path);
    // A top-level window of another program, e.g. a running copy for the single-instance
    // test. Returns its handle; it stays until RemoveWindow.
    HWND AddWindow(const std::string& caption, RECT rect = {0, 0, 640, 480});
    void RemoveWindow(HWND hwnd);
    // IsIconic answers this for every dialog window.
    void SetIconic(bool iconic);
    // How message boxes are answered (default: IDOK). May throw.
    void SetMessageBoxAnswer(std::function<int(const MessageBoxRecord&)> answer);

    // -- pointer, keys, clock --
    void SetCursorPos(POINT pt);
    // After `calls` GetCursorPos calls have been answered, the pointer stands at `pt`
    // (so with calls = n, the (n+1)th call sees it).
    void MovePointerAfterCalls(uint64_t calls, POINT pt);
    // A WM_KEYDOWN / WM_SYSKEYDOWN for the active window, visible to PeekMessageA once it has
    // been called `afterPeeks` times.
    void QueueKeyDown(WPARAM vk, uint64_t afterPeeks = 0);
    void QueueSysKeyDown(WPARAM vk, uint64_t afterPeeks = 0);
    // GetTickCount answers start, start + step, start + 2 step, ... (default 0, 1).
    void SetClockSteps(DWORD start, DWORD step);
    // GetTickCount answers clock(n) on its nth call (n from 0).
    void SetClock(std::function<DWORD(uint64_t n)> clock);

    // -- the user's script for modal dialogs: one queue, consumed by the innermost loop --
    void QueueClick(int id);  // auto check box toggles first; then BN_CLICKED
    void QueueDrag(int id, int pos);  // slider moves (clamped to 0..100); no notification
    // Types `text` at the caret, over the selection if there is one (after the program set
    // the text, the caret stands at its start); EN_CHANGE follows.
    void QueueType(int id, const std::string& text);
    // The user's edit leaves exactly `text` (a delete, cut or paste); EN_CHANGE follows.
    void QueueEdit(int id, const std::string& text);
    void QueueEnter();     // BN_CLICKED from the default button (IDOK when there is none)
    void QueueEscape();    // BN_CLICKED from IDCANCEL
    void QueueCloseBox();  // BN_CLICKED from IDCANCEL
    void QueuePaint();     // another WM_PAINT
    // Runs `look` inside the innermost modal loop, between two messages.
    void QueueInspect(std::function<void(SimDesktop&)> look);
    size_t ScriptStepsLeft() const;

    // ================= test-facing API: inspection =================

    // -- calls --
    const std::vector<CallRecord>& CallLog() const { return m_log; }
    // Index in the call log of the first / last call of `name` (from `from` on); npos if none.
    static constexpr size_t npos = static_cast<size_t>(-1);
    size_t FirstCall(const std::string& name, size_t from = 0) const;
    size_t LastCall(const std::string& name) const;
    size_t CallCount(const std::string& name) const;

    // -- screen and modes --
    ScreenMode CurrentMode() const { return m_mode; }
    const std::vector<ScreenMode>& AcceptedModes() const { return m_accepted; }
    const std::vector<ModeChange>& ModeChanges() const { return m_modeChanges; }
    // The screen's pixel at (x, y) as 0x00RRGGBB, read through the screen's format.
    uint32_t ScreenPixel(int x, int y) const;
    // The raw stored value (format bits) of a pixel.
    uint32_t ScreenRaw(int x, int y) const;
    // Every pixel as 0x00RRGGBB, rows top first: for comparing whole screens.
    std::vector<uint32_t> ScreenSnapshot() const;

    // -- GDI objects --
    int LiveDCs() const;      // display, memory and paint DCs not yet deleted
    int LiveBitmaps() const;  // DIB sections not yet deleted
    // Misuses the sim noticed (deleting a selected bitmap, unknown handles, scaling, ...).
    const std::vector<std::string>& Faults() const { return m_faults; }
    const std::vector<TextOutRecord>& TextOuts() const { return m_textOuts; }
    const std::optional<DibSource>& LastStretchSource() const { return m_lastStretch; }

    // -- process and windows --
    std::optional<int> ExitCode() const { return m_exitCode; }
    const std::vector<MessageBoxRecord>& MessageBoxes() const { return m_messageBoxes; }
    const std::vector<ShellExecuteRecord>& ShellExecutes() const { return m_shellExecutes; }
    RECT WindowRect(HWND hwnd) const;
    bool IsTopmost(HWND hwnd) const;
    std::string WindowCaption(HWND hwnd) const;
    bool CursorHidden() const { return m_bCursorHidden; }
    uint64_t CursorPosCalls() const { return m_nCursorCalls; }
    uint64_t TickCalls() const { return m_nTickCalls; }
    size_t PendingMessages() const { return m_messages.size(); }

    // -- dialogs --
    const std::vector<DialogRecord>& Dialogs() const { return m_dialogs; }
    int ModalDepth() const { return static_cast<int>(m_modal.size()); }
    // The innermost open dialog (nullptr when none) and its controls.
    HWND ActiveDialog() const;
    // The window key messages go to: the innermost open dialog, else the last window added.
    HWND KeyboardWindow() const;
    const SimControl& Control(int id) const;  // throws ScriptError when there is none
    int SliderPos(int id) const { return Control(id).pos; }
    int CheckState(int id) const { return Control(id).check; }
    const std::string& ControlText(int id) const { return Control(id).text; }
    bool HasSelection(int id) const { return Control(id).selStart != Control(id).selEnd; }

    // ================= WindowServices =================
    const char* GetCommandLineA() override;
    std::string GetExeName() override;
    UINT GetSystemDirectoryA(char* buffer, UINT size) override;
    UINT GetWindowsDirectoryA(char* buffer, UINT size) override;
    BOOL Enable3dControlsStatic() override;
    HWND FindWindowA(const char* className, const char* title) override;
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

    // ================= DisplayServices =================
    HDC CreateDCA(const char* driver, const char* device, const char* output,
                  const void* initData) override;
    int GetDeviceCaps(HDC dc, int index) override;
    COLORREF GetNearestColor(HDC dc, COLORREF colour) override;
    BOOL DeleteDC(HDC dc) override;
    HDC CreateCompatibleDC(HDC dc) override;
    HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits,
                             void* section, DWORD offset) override;
    HBITMAP SelectObject(HDC dc, HBITMAP bitmap) override;
    BOOL DeleteObject(HBITMAP bitmap) override;
    BOOL BitBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int x1, int y1,
                DWORD rop) override;
    int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc,
                      int ySrc, int srcWidth, int srcHeight, const void* bits,
                      const BITMAPINFO* info, UINT usage, DWORD rop) override;
    LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags) override;
    COLORREF SetTextColor(HDC dc, COLORREF colour) override;
    int SetBkMode(HDC dc, int mode) override;
    BOOL TextOutA(HDC dc, int x, int y, const char* text, int length) override;

private:
    // ---- state of the window half ----
    struct Window {
        std::string caption;
        RECT rect;
        bool topmost = false;
        bool foreign = false;  // added by the test, not a dialog
        HICON bigIcon = nullptr, smallIcon = nullptr;
    };
    struct ScriptStep {
        enum Kind { Click, Drag, Type, Edit, Enter, Escape, CloseBox, Paint, Inspect } kind;
        int id = 0;
        int pos = 0;
        std::string text;
        std::function<void(SimDesktop&)> look;
    };
    // An open dialog: its window, controls, the program's handlers, and how it ends.
    struct Modal {
        HWND hwnd;
        int resourceId;
        size_t record;  // index in m_dialogs
        DialogEvents* events;
        std::vector<SimControl> controls;
        bool ended = false;
        intptr_t result = 0;
    };
    struct QueuedMessage {
        UINT message;
        WPARAM wParam;
        uint64_t afterPeeks;
    };
    struct Posted {
        HWND hwnd;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };

    // ---- state of the display half ----
    enum class DcKind { Display, Memory, Paint };
    struct Dc {
        DcKind kind;
        uintptr_t bitmap = 0;  // memory DC: the selected bitmap (the stock one at first)
        COLORREF textColour = 0x00000000;
        int bkMode = OPAQUE;
    };
    struct Bitmap {
        std::unique_ptr<uint8_t[]> pixels;  // exactly stride x height bytes
        PixelView view;
        uintptr_t selectedInto = 0;  // the DC holding it, 0 when none
    };

    // ---- helpers shared by both halves ----
    void Log(const std::string& name, const std::string& args);
    bool ShouldFail(const std::string& op);
    void Fault(const std::string& what);
    HWND NewWindowHandle();
    uintptr_t NewHandle();

    // window half (sim_windows.cpp)
    Modal* FindModal(HWND hwnd) const;
    SimControl* FindControl(HWND hwnd, Modal** owner = nullptr) const;
    Modal& Innermost() const;
    void RunStep(Modal& modal, ScriptStep& step);
    void RunPosted();
    LRESULT Dispatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static int ClampPos(intptr_t pos);
    struct ModalCloser;
    void CloseInnermost();
    void ApplySelection(SimControl& edit, intptr_t start, intptr_t end);
    void QueueStep(ScriptStep step);

    // display half (sim_display.cpp)
    void ResizeScreen(ScreenMode mode);
    void KeepWindowsOnScreen();
    PixelView ScreenView() const;
    Dc* FindDc(HDC dc);
    Bitmap* FindBitmap(HBITMAP bitmap);
    bool SurfaceOf(HDC dc, PixelView* out);

    // call log, failures, hooks
    std::vector<CallRecord> m_log;
    std::map<std::string, int> m_failures;
    std::map<std::string, std::function<void()>> m_hooks;
    std::vector<std::string> m_faults;
    uintptr_t m_nNextHandle = 0x1000;

    // process
    std::string m_commandLine = "velvet-tide";
    std::string m_exeName = "Velvet Tide";
    std::optional<std::string> m_windowsDir, m_systemDir;
    std::optional<int> m_exitCode;
    std::vector<ShellExecuteRecord> m_shellExecutes;

    // windows and dialogs
    std::map<uintptr_t, Window> m_windows;
    HWND m_hLastAdded = nullptr;
    std::vector<std::unique_ptr<Modal>> m_modal;  // innermost last
    std::vector<DialogRecord> m_dialogs;
    std::vector<ScriptStep> m_script;  // front first
    std::vector<Posted> m_posted;
    std::vector<MessageBoxRecord> m_messageBoxes;
    std::function<int(const MessageBoxRecord&)> m_messageBoxAnswer;
    bool m_bIconic = false;
    int m_nOpenPaints = 0;

    // pointer, keys, clock
    POINT m_cursor{0, 0};
    std::vector<std::pair<uint64_t, POINT>> m_pointerMoves;  // sorted by call count
    uint64_t m_nCursorCalls = 0;
    bool m_bCursorHidden = false;
    HCURSOR m_hCursor = reinterpret_cast<HCURSOR>(uintptr_t{0x7F00});  // the arrow
    std::vector<QueuedMessage> m_messages;
    uint64_t m_nPeeks = 0;
    std::function<DWORD(uint64_t)> m_clock;
    uint64_t m_nTickCalls = 0;

    // screen, modes, GDI objects
    ScreenMode m_desktop;
    ScreenMode m_mode;
    std::vector<ScreenMode> m_accepted;
    std::vector<ModeChange> m_modeChanges;
    std::function<uint32_t(int, int)> m_wallpaper;
    std::unique_ptr<uint8_t[]> m_screen;
    std::map<uintptr_t, std::unique_ptr<Dc>> m_dcs;
    std::map<uintptr_t, std::unique_ptr<Bitmap>> m_bitmaps;
    // What a new memory DC holds (1x1, like the system's default bitmap); never deleted.
    Bitmap m_stockBitmap;
    uint32_t m_stockPixel = 0;
    uintptr_t m_stockHandle = 0;
    std::vector<TextOutRecord> m_textOuts;
    std::optional<DibSource> m_lastStretch;

    PlatformScope m_scope;  // last: installed once everything above is built
};

}  // namespace vt::sim

namespace vt {
using sim::SimDesktop;
}
