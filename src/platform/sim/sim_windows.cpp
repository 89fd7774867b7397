// The simulated desktop's window half: process and folders, top-level windows and their
// placement, painting, pointer, keyboard and clock; the dialog operations go on to SimDialogs.
//
// Implements: every WindowServices call, each logged first (the log's arguments are written
// beside the calls whose arguments are not simply theirs in order). Lacks: see sim_windows.h.
#include "platform/sim/sim_windows.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/common/window_answers.h"

namespace vt::sim {

namespace {

constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;

uintptr_t Id(const void* handle) { return reinterpret_cast<uintptr_t>(handle); }

std::optional<std::string> Text(const char* text) {
    return text ? std::optional<std::string>(text) : std::nullopt;
}

// A folder the test set, answered as every backend answers (platform/common); unset, length 0.
UINT AnswerFolder(const std::optional<std::string>& path, char* buffer, UINT size) {
    return path ? AnswerPath(*path, buffer, size) : 0;
}

}  // namespace

int RunUntilExit(const std::function<void()>& body) {
    try {
        body();
    } catch (const ProcessExit& e) {
        return e.code;
    }
    return -1;
}

SimWindows::SimWindows(SimLog& log, SimDisplay& display, SimDialogs& dialogs)
    : m_log(log), m_display(display), m_dialogs(dialogs) {
    SetClockSteps(0, 1);
}

SimWindows::~SimWindows() = default;

// ================= the test's side =================

HWND SimWindows::AddWindow(const std::string& caption, RECT rect) {
    const HWND hwnd = reinterpret_cast<HWND>(m_log.NewHandle());
    SimWindow w;
    w.caption = caption;
    w.rect = rect;
    w.foreign = true;
    m_windows[Id(hwnd)] = w;
    m_hLastAdded = hwnd;
    return hwnd;
}

void SimWindows::RemoveWindow(HWND hwnd) {
    m_windows.erase(Id(hwnd));
    if (m_hLastAdded == hwnd) m_hLastAdded = nullptr;
}

void SimWindows::MovePointerAfterCalls(uint64_t calls, POINT pt) {
    m_pointerMoves.push_back({calls, pt});
    std::stable_sort(m_pointerMoves.begin(), m_pointerMoves.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

void SimWindows::QueueKeyDown(WPARAM vk, uint64_t afterPeeks) { m_messages.push_back({WM_KEYDOWN, vk, afterPeeks}); }
void SimWindows::QueueSysKeyDown(WPARAM vk, uint64_t afterPeeks) {
    m_messages.push_back({WM_SYSKEYDOWN, vk, afterPeeks});
}

void SimWindows::SetClockSteps(DWORD start, DWORD step) {
    m_clock = [start, step](uint64_t n) { return static_cast<DWORD>(start + step * n); };
}

const SimWindow* SimWindows::Lookup(HWND hwnd) const {
    auto it = m_windows.find(Id(hwnd));
    return it != m_windows.end() ? &it->second : m_dialogs.WindowOf(hwnd);
}

RECT SimWindows::WindowRect(HWND hwnd) const {
    const SimWindow* w = Lookup(hwnd);
    return w ? w->rect : RECT{0, 0, 0, 0};
}

bool SimWindows::IsTopmost(HWND hwnd) const {
    const SimWindow* w = Lookup(hwnd);
    return w && w->topmost;
}

std::string SimWindows::WindowCaption(HWND hwnd) const {
    if (const SimWindow* w = Lookup(hwnd)) return w->caption;
    if (const std::string* text = m_dialogs.ControlTextOf(hwnd)) return *text;
    return {};
}

HWND SimWindows::KeyboardWindow() const {
    const HWND dialog = m_dialogs.ActiveDialog();
    return dialog ? dialog : m_hLastAdded;
}

// After a switch to a smaller screen, a window that starts on the screen but sticks out past
// its right or bottom edge is pushed back in (its top-left corner staying on the screen), as
// the system keeps windows reachable; windows that start off the top left stay put.
void SimWindows::KeepWindowsOnScreen(int width, int height) {
    auto pushBack = [](LONG& low, LONG& high, LONG limit) {
        if (high <= limit || low <= 0) return;
        const LONG shift = std::min(high - limit, low);
        low -= shift;
        high -= shift;
    };
    auto keep = [&](SimWindow& w) {
        pushBack(w.rect.left, w.rect.right, width);
        pushBack(w.rect.top, w.rect.bottom, height);
    };
    for (auto& [id, w] : m_windows) keep(w);
    for (auto& [hwnd, w] : m_dialogs.OpenWindows()) keep(*w);
}

// ================= process and start-up =================

const char* SimWindows::GetCommandLineA() {
    m_log.Record(Op::GetCommandLineA);
    return m_commandLine.c_str();
}

std::string SimWindows::GetExeName() {
    m_log.Record(Op::GetExeName);
    return m_exeName;
}

// Logged: the size only.
UINT SimWindows::GetSystemDirectoryA(char* buffer, UINT size) {
    m_log.Record(Op::GetSystemDirectoryA, size);
    if (m_log.ShouldFail(Op::GetSystemDirectoryA)) return 0;
    return AnswerFolder(m_systemDir, buffer, size);
}

UINT SimWindows::GetWindowsDirectoryA(char* buffer, UINT size) {
    m_log.Record(Op::GetWindowsDirectoryA, size);
    if (m_log.ShouldFail(Op::GetWindowsDirectoryA)) return 0;
    return AnswerFolder(m_windowsDir, buffer, size);
}

// Logged: the size only.
UINT SimWindows::GetSettingsDirectoryA(char* buffer, UINT size) {
    if (!m_settingsDir) return GetWindowsDirectoryA(buffer, size);
    m_log.Record(Op::GetSettingsDirectoryA, size);
    if (m_log.ShouldFail(Op::GetSettingsDirectoryA)) return 0;
    return AnswerFolder(m_settingsDir, buffer, size);
}

// Logged: the file. The test's folders exist already, but for the user's settings folder,
// which is made here, one level, as CreateDirectoryA makes it (not when its parent is missing).
// TRUE when the file's folder is there.
BOOL SimWindows::MakeFolderFor(const char* file) {
    m_log.Record(Op::MakeFolderFor, file);
    if (m_log.ShouldFail(Op::MakeFolderFor) || file == nullptr) return FALSE;
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    std::error_code error;
    if (m_settingsDir && folder == std::filesystem::path(*m_settingsDir)) std::filesystem::create_directory(folder, error);
    return std::filesystem::is_directory(folder, error) ? TRUE : FALSE;
}

BOOL SimWindows::Enable3dControlsStatic() {
    m_log.Record(Op::Enable3dControlsStatic);
    return TRUE;
}

// The oldest matching window wins: the lowest handle, as handles are handed out in order.
HWND SimWindows::FindWindowA(const char* className, const char* title) {
    m_log.Record(Op::FindWindowA, className, title);
    if (!title) return nullptr;
    uintptr_t found = 0;
    auto consider = [&](uintptr_t id, const SimWindow& w) {
        if (SameWindowName(w.caption, title) && (!found || id < found)) found = id;
    };
    for (const auto& [id, w] : m_windows) consider(id, w);
    for (const auto& [hwnd, w] : m_dialogs.OpenWindows()) consider(Id(hwnd), *w);
    return reinterpret_cast<HWND>(found);
}

BOOL SimWindows::ClaimSingleInstance(const char* name) {
    m_log.Record(Op::ClaimSingleInstance, name);
    const std::string lock = name ? name : "";
    if (std::find(m_instanceLocks.begin(), m_instanceLocks.end(), lock) != m_instanceLocks.end())
        return FALSE;
    m_instanceLocks.push_back(lock);
    return TRUE;
}

// Logged: hwnd, show; texts verb, file, parameters, directory.
void SimWindows::ShellExecuteA(HWND hwnd, const char* verb, const char* file,
                               const char* parameters, const char* directory, int show) {
    m_log.Record(Op::ShellExecuteA, hwnd, verb, file, parameters, directory, show);
    m_shellExecutes.push_back({hwnd, Text(verb), Text(file), Text(parameters), Text(directory), show});
}

void SimWindows::exit(int code) {
    m_log.Record(Op::exit, code);
    m_exitCode = code;
    throw ProcessExit{code};
}

// ================= modal dialogs: SimDialogs runs them =================

// Logged: resource id, parent; text the caption.
intptr_t SimWindows::DoModal(const DialogTemplate& tmpl, HWND parent, DialogEvents& events) {
    m_log.Record(Op::DoModal, tmpl.resourceId, tmpl.caption, parent);
    if (m_log.ShouldFail(Op::DoModal)) return -1;
    return m_dialogs.RunModal(tmpl, parent, events);
}

BOOL SimWindows::EndDialog(HWND hwnd, intptr_t result) {
    m_log.Record(Op::EndDialog, hwnd, result);
    return m_dialogs.End(hwnd, result);
}

HWND SimWindows::GetDlgItem(HWND hwnd, int id) {
    m_log.Record(Op::GetDlgItem, hwnd, id);
    return m_dialogs.Item(hwnd, id);
}

BOOL SimWindows::SetWindowTextA(HWND hwnd, const char* text) {
    m_log.Record(Op::SetWindowTextA, hwnd, text);
    const std::string value = text ? text : "";
    if (m_dialogs.SetText(hwnd, value)) return TRUE;
    auto it = m_windows.find(Id(hwnd));
    if (it == m_windows.end()) return FALSE;
    it->second.caption = value;
    return TRUE;
}

LRESULT SimWindows::SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    m_log.Record(Op::SendMessageA, hwnd, message, wParam, lParam);
    if (const auto answer = m_dialogs.Dispatch(hwnd, message, wParam, lParam)) return *answer;
    auto it = m_windows.find(Id(hwnd));
    if (it == m_windows.end() || message != WM_SETICON) return 0;
    HICON& slot = wParam == ICON_BIG ? it->second.bigIcon : it->second.smallIcon;
    const HICON previous = slot;
    slot = reinterpret_cast<HICON>(lParam);
    return reinterpret_cast<LRESULT>(previous);
}

BOOL SimWindows::PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    m_log.Record(Op::PostMessageA, hwnd, message, wParam, lParam);
    m_dialogs.Post(hwnd, message, wParam, lParam);
    return TRUE;
}

// Logged: owner, type; texts text, caption.
int SimWindows::MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
    m_log.Record(Op::MessageBoxA, owner, text, caption, type);
    return m_dialogs.ShowMessageBox(owner, text, caption, type);
}

// ================= window placement and painting =================

BOOL SimWindows::SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy,
                              UINT flags) {
    m_log.Record(Op::SetWindowPos, hwnd, insertAfter, x, y, cx, cy, flags);
    SimWindow* w = Lookup(hwnd);
    if (!w) return FALSE;
    RECT& r = w->rect;
    if (!(flags & SWP_NOMOVE)) {
        const LONG width = r.right - r.left, height = r.bottom - r.top;
        r = {x, y, x + width, y + height};
    }
    if (!(flags & SWP_NOSIZE)) {
        r.right = r.left + cx;
        r.bottom = r.top + cy;
    }
    if (!(flags & SWP_NOZORDER)) {
        if (insertAfter == HWND_TOPMOST) w->topmost = true;
        else if (insertAfter == HWND_NOTOPMOST) w->topmost = false;
    }
    return TRUE;
}

BOOL SimWindows::GetWindowRect(HWND hwnd, RECT* rect) {
    m_log.Record(Op::GetWindowRect, hwnd);
    const SimWindow* w = Lookup(hwnd);
    if (!w || !rect) return FALSE;
    *rect = w->rect;
    return TRUE;
}

BOOL SimWindows::GetClientRect(HWND hwnd, RECT* rect) {
    m_log.Record(Op::GetClientRect, hwnd);
    const SimWindow* w = Lookup(hwnd);
    if (!w || !rect) return FALSE;
    const RECT& r = w->rect;
    const bool framed = !w->foreign;
    const LONG width = r.right - r.left - (framed ? 2 * kFrameX : 0);
    const LONG height = r.bottom - r.top - (framed ? kFrameTop + kFrameBottom : 0);
    *rect = {0, 0, std::max<LONG>(width, 0), std::max<LONG>(height, 0)};
    return TRUE;
}

BOOL SimWindows::IsIconic(HWND hwnd) {
    m_log.Record(Op::IsIconic, hwnd);
    return m_bIconic && m_dialogs.WindowOf(hwnd) ? TRUE : FALSE;
}

int SimWindows::GetSystemMetrics(int index) {
    m_log.Record(Op::GetSystemMetrics, index);
    return index == SM_CXICON || index == SM_CYICON ? 32 : 0;
}

HICON SimWindows::LoadIconA(int resourceId) {
    m_log.Record(Op::LoadIconA, resourceId);
    // One stable handle per resource, far from the other handles.
    return reinterpret_cast<HICON>(uintptr_t{0x70000000} + static_cast<uintptr_t>(resourceId) * 4);
}

HDC SimWindows::BeginPaint(HWND hwnd) {
    m_log.Record(Op::BeginPaint, hwnd);
    return m_display.OpenPaintDC();
}

void SimWindows::EndPaint(HWND hwnd) {
    m_log.Record(Op::EndPaint, hwnd);
    // The paint DC of the innermost BeginPaint goes away.
    if (!m_display.ClosePaintDC()) m_log.Fault("EndPaint without BeginPaint");
}

BOOL SimWindows::DrawIcon(HDC dc, int x, int y, HICON icon) {
    m_log.Record(Op::DrawIcon, dc, x, y, icon);
    return TRUE;
}

void SimWindows::DefaultPaint(HWND hwnd) { m_log.Record(Op::DefaultPaint, hwnd); }

// ================= pointer, keyboard, clock =================

HCURSOR SimWindows::SetCursor(HCURSOR cursor) {
    m_log.Record(Op::SetCursor, cursor);
    const HCURSOR previous = m_hCursor;
    m_hCursor = cursor;
    m_bCursorHidden = cursor == nullptr;
    return previous;
}

BOOL SimWindows::GetCursorPos(POINT* point) {
    m_log.Record(Op::GetCursorPos);
    while (!m_pointerMoves.empty() && m_pointerMoves.front().first <= m_nCursorCalls) {
        m_cursor = m_pointerMoves.front().second;
        m_pointerMoves.erase(m_pointerMoves.begin());
    }
    ++m_nCursorCalls;
    if (!point) return FALSE;
    *point = m_cursor;
    return TRUE;
}

// Logged: hwnd, the filter, the remove flags.
BOOL SimWindows::PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax,
                              UINT removeFlags) {
    m_log.Record(Op::PeekMessageA, hwnd, filterMin, filterMax, removeFlags);
    const uint64_t peeksBefore = m_nPeeks++;
    // Key messages go to the window that has the keyboard: asked for another window, there is
    // none (a run polling the wrong window would never see its key).
    if (hwnd && hwnd != KeyboardWindow()) return FALSE;
    const bool all = filterMin == 0 && filterMax == 0;
    for (auto it = m_messages.begin(); it != m_messages.end(); ++it) {
        if (it->afterPeeks > peeksBefore) continue;
        if (!all && (it->message < filterMin || it->message > filterMax)) continue;
        if (msg) *msg = MSG{KeyboardWindow(), it->message, it->wParam, 0, 0, m_cursor};
        if (removeFlags & PM_REMOVE) m_messages.erase(it);
        return TRUE;
    }
    return FALSE;
}

// Logged: the time answered.
DWORD SimWindows::GetTickCount() {
    const DWORD now = m_clock(m_nTickCalls++);
    m_log.Record(Op::GetTickCount, now);
    return now;
}

// Logged: the count answered.
BOOL SimWindows::QueryPerformanceCounter(LARGE_INTEGER* count) {
    const LONGLONG now = m_counter(m_nCounterCalls++);
    m_log.Record(Op::QueryPerformanceCounter, static_cast<intptr_t>(now));
    if (count) count->QuadPart = now;
    return count ? TRUE : FALSE;
}

BOOL SimWindows::QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    m_log.Record(Op::QueryPerformanceFrequency);
    if (frequency) frequency->QuadPart = m_nCounterFrequency;
    return frequency && m_nCounterFrequency > 0 ? TRUE : FALSE;
}

}  // namespace vt::sim
