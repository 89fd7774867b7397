// The simulated desktop's call log: every call as a typed record, failures injected by operation,
// hooks that run at a call's start, and the misuses the desktop noticed.
//
// Implements:
//   [x] one record per call, in order: the operation and its arguments (numbers, handles, texts)
//   [x] FailNext / FailAlways / StopFailing for the operations that have a failure path; asking
//       for a failure the operation cannot give is refused at once, not ignored
//   [x] OnCall hooks, run right after the call is logged; a hook may throw through the program
//   [x] a list of faults (misuse a real system would punish later or never)
//   [x] handles for both halves, numbered from one counter so that no two objects share one
// Lacks:
//   [ ] no timing: a record says what was called and in which order, never when
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

namespace vt::sim {

// Every operation the log knows. Besides the two interfaces' calls, the desktop logs what it
// does to the program of its own accord: the WM_PAINT it sends a dialog, and each script step.
enum class Op {
    // WindowServices
    GetCommandLineA, GetExeName, GetSystemDirectoryA, GetWindowsDirectoryA, GetSettingsDirectoryA,
    MakeFolderFor, Enable3dControlsStatic, FindWindowA, ClaimSingleInstance, ShellExecuteA, exit,
    DoModal, EndDialog, GetDlgItem, SetWindowTextA, SendMessageA, PostMessageA, MessageBoxA,
    SetWindowPos, GetWindowRect, GetClientRect, IsIconic, GetSystemMetrics, LoadIconA,
    BeginPaint, EndPaint, DrawIcon, DefaultPaint,
    SetCursor, GetCursorPos, PeekMessageA, GetTickCount, QueryPerformanceCounter,
    QueryPerformanceFrequency,
    // DisplayServices
    CreateDCA, GetDeviceCaps, GetNearestColor, DeleteDC, CreateCompatibleDC,
    CreateDIBSection, SelectObject, DeleteObject, BitBlt, StretchDIBits,
    ChangeDisplaySettingsA, SetTextColor, SetBkMode, TextOutA,
    // the desktop's own doings
    WmPaint,     // a WM_PAINT sent to a dialog (args: the dialog)
    ScriptStep,  // a step of the test's script carried out (texts: its kind; args: the control)
};
constexpr size_t kOpCount = static_cast<size_t>(Op::ScriptStep) + 1;

// The operation's name as the program spells it ("BitBlt"; "WM_PAINT" for Op::WmPaint).
const char* OpName(Op op);
// Whether FailNext can make `op` fail (it has a failure answer and the desktop gives it).
bool CanFail(Op op);
inline std::ostream& operator<<(std::ostream& out, Op op) { return out << OpName(op); }

// One call. `args` holds the numbers and handles in the order the call was given them (a handle
// or pointer as its address, null as 0); `texts` the text arguments, in order (nullopt for a null
// pointer). Which is which is written beside each operation where it is logged.
struct CallRecord {
    Op op;
    std::vector<intptr_t> args;
    std::vector<std::optional<std::string>> texts;

    intptr_t Arg(size_t i) const { return args.at(i); }
    template <class Handle>
    Handle HandleArg(size_t i) const { return reinterpret_cast<Handle>(args.at(i)); }
};
// "BitBlt(4104, 0, 0, 640, 480, 4100, 0, 0, 13369376)", texts after the numbers, quoted.
std::ostream& operator<<(std::ostream& out, const CallRecord& call);

class SimLog {
public:
    SimLog() = default;
    SimLog(const SimLog&) = delete;
    SimLog& operator=(const SimLog&) = delete;

    // ---- what a test reads ----
    static constexpr size_t npos = static_cast<size_t>(-1);
    const std::vector<CallRecord>& CallLog() const { return m_calls; }
    // Index of the first call of `op` at or after `from`, of the last one; npos if none.
    size_t FirstCall(Op op, size_t from = 0) const;
    size_t LastCall(Op op) const;
    size_t CallCount(Op op) const;
    // Misuses noticed (deleting a selected bitmap, unknown handles, scaling, ...).
    const std::vector<std::string>& Faults() const { return m_faults; }

    // ---- what a test arranges ----
    // The next `count` calls of `op` fail (count < 0: every call until StopFailing). Throws
    // std::invalid_argument for an operation that cannot fail (see CanFail).
    void FailNext(Op op, int count = 1);
    void FailAlways(Op op) { FailNext(op, -1); }
    void StopFailing(Op op);
    // Runs `hook` at the start of every call of `op`, after it was logged; an empty function
    // removes it. The hook may throw to take the program down a path of the test's choice.
    void OnCall(Op op, std::function<void()> hook);

private:
    friend class SimDisplay;
    friend class SimDialogs;
    friend class SimWindows;

    // Logs a call (each value a number, a handle or pointer, or a text) and runs its hook.
    template <class... T>
    void Record(Op op, const T&... values) {
        CallRecord call{op, {}, {}};
        (Put(call, values), ...);
        Append(std::move(call));
    }
    // Whether this call of `op` is to fail; counts an injected failure off.
    bool ShouldFail(Op op);
    void Fault(std::string what) { m_faults.push_back(std::move(what)); }
    uintptr_t NewHandle() { return m_nNextHandle += 4; }

    static void Put(CallRecord& call, const char* text) {
        call.texts.push_back(text ? std::optional<std::string>(text) : std::nullopt);
    }
    static void Put(CallRecord& call, const std::string& text) { call.texts.push_back(text); }
    template <class T>
    static void Put(CallRecord& call, const T& value) {
        if constexpr (std::is_pointer_v<T>) call.args.push_back(reinterpret_cast<intptr_t>(value));
        else call.args.push_back(static_cast<intptr_t>(value));
    }
    void Append(CallRecord call);

    std::vector<CallRecord> m_calls;
    std::vector<int> m_failures;                   // by operation: calls left to fail (< 0: all)
    std::vector<std::function<void()>> m_hooks;    // by operation
    std::vector<std::string> m_faults;
    uintptr_t m_nNextHandle = 0x1000;
};

}  // namespace vt::sim
