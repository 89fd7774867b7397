// The simulated desktop's window half: WindowServices over the process, its folders, top-level
// windows, placement, painting, and a scripted pointer, keyboard and clock.
//
// Implements (sim_windows.cpp; the modal dialogs and message boxes are SimDialogs'):
//   [x] every WindowServices call logged, in the order the program made it
//   [x] command line, exe name, Windows / system folders chosen by the test; unset: length 0;
//       a buffer too small gets the size needed, nothing written (as Windows answers)
//   [x] the user's settings folder: one the test chose (made by MakeFolderFor when its parent
//       is there), else the Windows directory itself, as on X11
//   [x] FindWindowA over top-level windows (a test's and the open dialogs), case of A-Z folded
//   [x] ClaimSingleInstance: one holder per name (a test claims first to play the other copy)
//   [x] ShellExecuteA recorded, never run; exit() recorded and thrown as ProcessExit
//   [x] SetWindowPos / GetWindowRect / GetClientRect with real rectangles and the topmost
//       state; after a switch to a smaller screen a window sticking out is pushed back in
//   [x] IsIconic (set by the test), BeginPaint / EndPaint with real paint DCs, DrawIcon and
//       DefaultPaint recorded
//   [x] a pointer timeline, a queue of key-down / sys-key-down messages for the window that has
//       the keyboard, a scripted clock and performance counter
// Lacks:
//   [ ] real stacking order beyond the topmost flag; windows never move by themselves
//   [ ] messages other than key-downs in the queue; icons are never drawn
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/sim/sim_dialogs.h"
#include "platform/sim/sim_display.h"
#include "platform/sim/sim_log.h"
#include "platform/win_types.h"
#include "platform/window_services.h"

namespace vt::sim {

// Thrown by exit(): the process would have ended here with `code`.
struct ProcessExit {
    int code;
};

// Runs `body` and returns the code given to exit(), or -1 when `body` returned normally.
int RunUntilExit(const std::function<void()>& body);

struct ShellExecuteRecord {
    HWND hwnd;
    std::optional<std::string> verb, file, parameters, directory;
    int show;
};

class SimWindows : public WindowServices {
public:
    SimWindows(SimLog& log, SimDisplay& display, SimDialogs& dialogs);
    ~SimWindows() override;
    SimWindows(const SimWindows&) = delete;
    SimWindows& operator=(const SimWindows&) = delete;

    // ---- set-up: process ----
    void SetCommandLine(std::string commandLine) { m_commandLine = std::move(commandLine); }
    void SetExeName(std::string exeName) { m_exeName = std::move(exeName); }
    // Folders answered by GetWindowsDirectoryA / GetSystemDirectoryA (a test's temp dirs).
    // Unset, they answer length 0.
    void SetWindowsDirectory(std::string path) { m_windowsDir = std::move(path); }
    void SetSystemDirectory(std::string path) { m_systemDir = std::move(path); }
    // The user's own settings folder, apart from the Windows directory, as on Windows. Unset,
    // GetSettingsDirectoryA is GetWindowsDirectoryA (its answers and failures).
    void SetSettingsDirectory(std::string path) { m_settingsDir = std::move(path); }

    // ---- set-up: windows ----
    // A top-level window of another program, e.g. a running copy for the single-instance test.
    // Returns its handle; it stays until RemoveWindow. It has the keyboard while no dialog is open.
    HWND AddWindow(const std::string& caption, RECT rect = {0, 0, 640, 480});
    void RemoveWindow(HWND hwnd);
    // IsIconic answers this for every dialog window.
    void SetIconic(bool iconic) { m_bIconic = iconic; }

    // ---- set-up: pointer, keys, clock ----
    void SetCursorPos(POINT pt) { m_cursor = pt; }
    // After `calls` GetCursorPos calls have been answered, the pointer stands at `pt` (so with
    // calls = n, the (n+1)th call sees it).
    void MovePointerAfterCalls(uint64_t calls, POINT pt);
    // A WM_KEYDOWN / WM_SYSKEYDOWN for the window that has the keyboard, visible to PeekMessageA
    // once it has been called `afterPeeks` times.
    void QueueKeyDown(WPARAM vk, uint64_t afterPeeks = 0);
    void QueueSysKeyDown(WPARAM vk, uint64_t afterPeeks = 0);
    // GetTickCount answers start, start + step, start + 2 step, ... (default 0, 1).
    void SetClockSteps(DWORD start, DWORD step);
    // GetTickCount answers clock(n) on its nth call (n from 0).
    void SetClock(std::function<DWORD(uint64_t n)> clock) { m_clock = std::move(clock); }
    // QueryPerformanceCounter answers counter(n) on its nth call (n from 0; default n), at
    // QueryPerformanceFrequency counts a second (default 1e9: nanoseconds).
    void SetPerformanceCounter(std::function<LONGLONG(uint64_t n)> counter, LONGLONG frequency) {
        m_counter = std::move(counter);
        m_nCounterFrequency = frequency;
    }

    // ---- inspection ----
    std::optional<int> ExitCode() const { return m_exitCode; }
    const std::vector<ShellExecuteRecord>& ShellExecutes() const { return m_shellExecutes; }
    RECT WindowRect(HWND hwnd) const;
    bool IsTopmost(HWND hwnd) const;
    // A window's caption or a control's text ("" for neither).
    std::string WindowCaption(HWND hwnd) const;
    // The window key messages go to: the innermost open dialog, else the last window added.
    HWND KeyboardWindow() const;
    bool CursorHidden() const { return m_bCursorHidden; }
    uint64_t CursorPosCalls() const { return m_nCursorCalls; }
    size_t PendingMessages() const { return m_messages.size(); }

    // ---- WindowServices ----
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

    // ---- for the display half: the screen now has this size ----
    void KeepWindowsOnScreen(int width, int height);

private:
    struct QueuedMessage {
        UINT message;
        WPARAM wParam;
        uint64_t afterPeeks;
    };

    // A test's window or an open dialog's; nullptr for any other handle.
    const SimWindow* Lookup(HWND hwnd) const;
    SimWindow* Lookup(HWND hwnd) { return const_cast<SimWindow*>(std::as_const(*this).Lookup(hwnd)); }

    SimLog& m_log;
    SimDisplay& m_display;
    SimDialogs& m_dialogs;

    // process
    std::string m_commandLine = "velvet-tide";
    std::string m_exeName = "Velvet Tide";
    std::optional<std::string> m_windowsDir, m_systemDir, m_settingsDir;
    std::optional<int> m_exitCode;
    std::vector<ShellExecuteRecord> m_shellExecutes;

    // the test's windows (the dialogs' own are SimDialogs')
    std::map<uintptr_t, SimWindow> m_windows;
    std::vector<std::string> m_instanceLocks;  // names claimed on this desktop
    HWND m_hLastAdded = nullptr;
    bool m_bIconic = false;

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
    std::function<LONGLONG(uint64_t)> m_counter = [](uint64_t n) { return static_cast<LONGLONG>(n); };
    LONGLONG m_nCounterFrequency = 1000000000;
    uint64_t m_nCounterCalls = 0;
};

}  // namespace vt::sim
