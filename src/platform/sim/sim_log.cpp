// The simulated desktop's call log: operation names, which operations can fail, the records and
// their lookups, failure counts and hooks.
//
// Implements: everything sim_log.h declares. Lacks: nothing it promises.
#include "platform/sim/sim_log.h"

#include <algorithm>
#include <stdexcept>

namespace vt::sim {

namespace {

// Keeps simulated calls in the order they were made and lets a test steer them. The header's
// Record packs the arguments and hands them to Append, which stores the record before running any
// hook; callers such as DoModal ask ShouldFail only after that, so a hook can still arm or cancel
// a failure for its own call. Failure counts and hooks sit in vectors indexed by operation that
// stay empty until first set, so readers check the size first.
size_t Index(Op op) { return static_cast<size_t>(op); }

// In the order of the enum.
constexpr const char* kNames[kOpCount] = {
    "GetCommandLineA", "GetExeName", "GetSystemDirectoryA", "GetWindowsDirectoryA", "GetSettingsDirectoryA",
    "MakeFolderFor", "Enable3dControlsStatic", "FindWindowA", "ClaimSingleInstance", "ShellExecuteA", "exit",
    "DoModal", "EndDialog", "GetDlgItem", "SetWindowTextA", "SendMessageA", "PostMessageA", "MessageBoxA",
    "SetWindowPos", "GetWindowRect", "GetClientRect", "IsIconic", "GetSystemMetrics", "LoadIconA",
    "BeginPaint", "EndPaint", "DrawIcon", "DefaultPaint",
    "SetCursor", "GetCursorPos", "PeekMessageA", "GetTickCount", "QueryPerformanceCounter",
    "QueryPerformanceFrequency",
    "CreateDCA", "GetDeviceCaps", "GetNearestColor", "DeleteDC", "CreateCompatibleDC",
    "CreateDIBSection", "SelectObject", "DeleteObject", "BitBlt", "StretchDIBits",
    "ChangeDisplaySettingsA", "SetTextColor", "SetBkMode", "TextOutA",
    "WM_PAINT", "ScriptStep",
};

}  // namespace

// A value cast from outside the enum gives "?" instead of reading past the table.
const char* OpName(Op op) { return Index(op) < kOpCount ? kNames[Index(op)] : "?"; }

// FailNext refuses whatever is not listed here, so a new failure path needs both an entry here and
// a ShouldFail check in the operation.
bool CanFail(Op op) {
    switch (op) {
        case Op::CreateDCA:
        case Op::CreateCompatibleDC:
        case Op::CreateDIBSection:
        case Op::SelectObject:
        case Op::BitBlt:
        case Op::StretchDIBits:
        case Op::ChangeDisplaySettingsA:
        case Op::TextOutA:
        case Op::GetWindowsDirectoryA:
        case Op::GetSettingsDirectoryA:
        case Op::GetSystemDirectoryA:
        case Op::MakeFolderFor:
        case Op::DoModal: return true;
        default: return false;
    }
}

std::ostream& operator<<(std::ostream& out, const CallRecord& call) {
    out << OpName(call.op) << "(";
    // Shared by both loops, so a call with only texts gets no leading comma.
    const char* separator = "";
    for (intptr_t value : call.args) {
        out << separator << value;
        separator = ", ";
    }
    for (const auto& text : call.texts) {
        out << separator;
        if (text) out << '"' << *text << '"';
        else out << "null";
        separator = ", ";
    }
    return out << ")";
}

size_t SimLog::FirstCall(Op op, size_t from) const {
    // Passing the previous hit plus one finds the next; npos plus one wraps to 0 and starts over,
    // so check for npos first.
    for (size_t i = from; i < m_calls.size(); ++i)
        if (m_calls[i].op == op) return i;
    return npos;
}

size_t SimLog::LastCall(Op op) const {
    // The test comes before the decrement, so the unsigned index never wraps inside the body:
    // three records visit 2, 1, 0, and an empty log none.
    for (size_t i = m_calls.size(); i-- > 0;)
        if (m_calls[i].op == op) return i;
    return npos;
}

size_t SimLog::CallCount(Op op) const {
    return static_cast<size_t>(std::count_if(m_calls.begin(), m_calls.end(),
                                             [op](const CallRecord& c) { return c.op == op; }));
}

void SimLog::FailNext(Op op, int count) {
    if (!CanFail(op))
        throw std::invalid_argument(std::string("the simulated desktop cannot make ") + OpName(op) + " fail");
    m_failures.resize(kOpCount, 0);
    // Replaces the count rather than adding: 2 followed by 1 leaves one failure.
    m_failures[Index(op)] = count;
}

void SimLog::StopFailing(Op op) {
    if (Index(op) < m_failures.size()) m_failures[Index(op)] = 0;
}

void SimLog::OnCall(Op op, std::function<void()> hook) {
    m_hooks.resize(kOpCount);
    m_hooks[Index(op)] = std::move(hook);
}

bool SimLog::ShouldFail(Op op) {
    if (Index(op) >= m_failures.size()) return false;
    int& left = m_failures[Index(op)];
    if (left == 0) return false;
    // A count of 2 answers true, true, then false; a negative count is never reduced.
    if (left > 0) --left;
    return true;
}

void SimLog::Append(CallRecord call) {
    const Op op = call.op;
    // Stored first, so a hook sees its own call as the last record, and the record remains if the
    // hook throws.
    m_calls.push_back(std::move(call));
    if (Index(op) < m_hooks.size() && m_hooks[Index(op)]) {
        auto run = m_hooks[Index(op)];  // a copy: the hook may replace itself
        run();
    }
}

}  // namespace vt::sim
