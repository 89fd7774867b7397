// The simulated desktop's window half: process, folders, top-level windows, modal dialogs run
// from a test's script, message boxes, window placement, pointer, keys and clock.
//
// Implements: every WindowServices operation; dialogs as control state (ids, kinds, texts,
// styles from the template), one script queue for nested modal loops, posted messages run
// after each handler, focus on the first tab stop (an edit then has all its text selected).
// Lacks: keyboard navigation between controls, disabled controls, real stacking order,
// messages other than key-downs in the queue; unknown messages are answered 0.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/sim/sim_args.h"
#include "platform/sim/sim_desktop.h"

namespace vt::sim {

namespace {

constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;

// A dialog's frame around its client area: borders and caption bar, in pixels.
constexpr int kFrameX = 3;
constexpr int kFrameTop = 22;
constexpr int kFrameBottom = 3;

// Dialog units to pixels for "MS Sans Serif" 8 point: 6 x 13 pixel base units.
int UnitsToPixelsX(int units) { return units * 6 / 4; }
int UnitsToPixelsY(int units) { return units * 13 / 8; }

bool SameTitle(const std::string& a, const char* b) {
    // Window titles compare without regard to the case of A to Z, as the system does.
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::optional<std::string> Text(const char* text) {
    return text ? std::optional<std::string>(text) : std::nullopt;
}

uintptr_t Id(const void* handle) { return reinterpret_cast<uintptr_t>(handle); }

const char* StepName(int kind) {
    static const char* const names[] = {"click", "drag",      "type",  "edit",   "enter",
                                        "escape", "close box", "paint", "inspect"};
    return names[kind];
}

}  // namespace

// ================= test-facing set-up =================

void SimDesktop::SetCommandLine(std::string commandLine) { m_commandLine = std::move(commandLine); }
void SimDesktop::SetExeName(std::string exeName) { m_exeName = std::move(exeName); }
void SimDesktop::SetWindowsDirectory(std::string path) { m_windowsDir = std::move(path); }
void SimDesktop::SetSystemDirectory(std::string path) { m_systemDir = std::move(path); }
void SimDesktop::SetIconic(bool iconic) { m_bIconic = iconic; }
void SimDesktop::SetMessageBoxAnswer(std::function<int(const MessageBoxRecord&)> answer) {
    m_messageBoxAnswer = std::move(answer);
}

HWND SimDesktop::AddWindow(const std::string& caption, RECT rect) {
    HWND hwnd = NewWindowHandle();
    Window w;
    w.caption = caption;
    w.rect = rect;
    w.foreign = true;
    m_windows[Id(hwnd)] = w;
    m_hLastAdded = hwnd;
    return hwnd;
}

void SimDesktop::RemoveWindow(HWND hwnd) {
    m_windows.erase(Id(hwnd));
    if (m_hLastAdded == hwnd) m_hLastAdded = nullptr;
}

void SimDesktop::SetCursorPos(POINT pt) { m_cursor = pt; }

void SimDesktop::MovePointerAfterCalls(uint64_t calls, POINT pt) {
    m_pointerMoves.push_back({calls, pt});
    std::stable_sort(m_pointerMoves.begin(), m_pointerMoves.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

void SimDesktop::QueueKeyDown(WPARAM vk, uint64_t afterPeeks) {
    m_messages.push_back({WM_KEYDOWN, vk, afterPeeks});
}
void SimDesktop::QueueSysKeyDown(WPARAM vk, uint64_t afterPeeks) {
    m_messages.push_back({WM_SYSKEYDOWN, vk, afterPeeks});
}

void SimDesktop::SetClockSteps(DWORD start, DWORD step) {
    m_clock = [start, step](uint64_t n) { return static_cast<DWORD>(start + step * n); };
}
void SimDesktop::SetClock(std::function<DWORD(uint64_t n)> clock) { m_clock = std::move(clock); }

void SimDesktop::QueueStep(ScriptStep step) { m_script.push_back(std::move(step)); }
void SimDesktop::QueueClick(int id) { QueueStep({ScriptStep::Click, id, 0, {}, {}}); }
void SimDesktop::QueueDrag(int id, int pos) { QueueStep({ScriptStep::Drag, id, pos, {}, {}}); }
void SimDesktop::QueueType(int id, const std::string& text) {
    QueueStep({ScriptStep::Type, id, 0, text, {}});
}
void SimDesktop::QueueEdit(int id, const std::string& text) {
    QueueStep({ScriptStep::Edit, id, 0, text, {}});
}
void SimDesktop::QueueEnter() { QueueStep({ScriptStep::Enter, 0, 0, {}, {}}); }
void SimDesktop::QueueEscape() { QueueStep({ScriptStep::Escape, 0, 0, {}, {}}); }
void SimDesktop::QueueCloseBox() { QueueStep({ScriptStep::CloseBox, 0, 0, {}, {}}); }
void SimDesktop::QueuePaint() { QueueStep({ScriptStep::Paint, 0, 0, {}, {}}); }
void SimDesktop::QueueInspect(std::function<void(SimDesktop&)> look) {
    QueueStep({ScriptStep::Inspect, 0, 0, {}, std::move(look)});
}
size_t SimDesktop::ScriptStepsLeft() const { return m_script.size(); }

// ================= test-facing inspection =================

RECT SimDesktop::WindowRect(HWND hwnd) const {
    auto it = m_windows.find(Id(hwnd));
    return it == m_windows.end() ? RECT{0, 0, 0, 0} : it->second.rect;
}

bool SimDesktop::IsTopmost(HWND hwnd) const {
    auto it = m_windows.find(Id(hwnd));
    return it != m_windows.end() && it->second.topmost;
}

std::string SimDesktop::WindowCaption(HWND hwnd) const {
    auto it = m_windows.find(Id(hwnd));
    if (it != m_windows.end()) return it->second.caption;
    if (SimControl* c = FindControl(hwnd)) return c->text;
    return {};
}

HWND SimDesktop::ActiveDialog() const { return m_modal.empty() ? nullptr : m_modal.back()->hwnd; }

HWND SimDesktop::KeyboardWindow() const { return m_modal.empty() ? m_hLastAdded : ActiveDialog(); }

const SimControl& SimDesktop::Control(int id) const {
    for (const SimControl& c : Innermost().controls)
        if (c.id == id) return c;
    throw ScriptError("the open dialog has no control " + std::to_string(id));
}

// ---- lookups ----

SimDesktop::Modal* SimDesktop::FindModal(HWND hwnd) const {
    for (const auto& m : m_modal)
        if (m->hwnd == hwnd) return m.get();
    return nullptr;
}

SimControl* SimDesktop::FindControl(HWND hwnd, Modal** owner) const {
    for (const auto& m : m_modal)
        for (SimControl& c : m->controls)
            if (c.hwnd == hwnd) {
                if (owner) *owner = m.get();
                return &c;
            }
    return nullptr;
}

SimDesktop::Modal& SimDesktop::Innermost() const {
    if (m_modal.empty()) throw ScriptError("no dialog is open");
    return *m_modal.back();
}

// ================= process and start-up =================

const char* SimDesktop::GetCommandLineA() {
    Log("GetCommandLineA", "");
    return m_commandLine.c_str();
}

std::string SimDesktop::GetExeName() {
    Log("GetExeName", "");
    return m_exeName;
}

namespace {
// The system's folder contract: the path and its length when it fits with its terminator,
// else the size needed (terminator included) and nothing written.
UINT AnswerFolder(const std::optional<std::string>& path, char* buffer, UINT size) {
    if (!path) return 0;
    const UINT length = static_cast<UINT>(path->size());
    if (!buffer || size <= length) return length + 1;
    std::memcpy(buffer, path->c_str(), length + 1);
    return length;
}
}  // namespace

UINT SimDesktop::GetSystemDirectoryA(char* buffer, UINT size) {
    Log("GetSystemDirectoryA", Args(size));
    if (ShouldFail("GetSystemDirectoryA")) return 0;
    return AnswerFolder(m_systemDir, buffer, size);
}

UINT SimDesktop::GetWindowsDirectoryA(char* buffer, UINT size) {
    Log("GetWindowsDirectoryA", Args(size));
    if (ShouldFail("GetWindowsDirectoryA")) return 0;
    return AnswerFolder(m_windowsDir, buffer, size);
}

BOOL SimDesktop::Enable3dControlsStatic() {
    Log("Enable3dControlsStatic", "");
    return TRUE;
}

HWND SimDesktop::FindWindowA(const char* className, const char* title) {
    Log("FindWindowA", Args(className, title));
    if (!title) return nullptr;
    for (const auto& [id, w] : m_windows)
        if (SameTitle(w.caption, title)) return reinterpret_cast<HWND>(id);
    return nullptr;
}

void SimDesktop::ShellExecuteA(HWND hwnd, const char* verb, const char* file,
                               const char* parameters, const char* directory, int show) {
    Log("ShellExecuteA", Args(hwnd, verb, file, parameters, directory, show));
    m_shellExecutes.push_back({hwnd, Text(verb), Text(file), Text(parameters), Text(directory), show});
}

void SimDesktop::exit(int code) {
    Log("exit", Args(code));
    m_exitCode = code;
    throw ProcessExit{code};
}

// ================= modal dialogs =================

// Closes the innermost dialog however its loop is left (EndDialog, exit(), a test's throw).
struct SimDesktop::ModalCloser {
    SimDesktop& sim;
    ~ModalCloser() { sim.CloseInnermost(); }
};

void SimDesktop::CloseInnermost() {
    Modal& m = *m_modal.back();
    DialogRecord& rec = m_dialogs[m.record];
    rec.open = false;
    rec.result = m.result;
    rec.caption = m_windows[Id(m.hwnd)].caption;
    m_windows.erase(Id(m.hwnd));
    m_modal.pop_back();
}

intptr_t SimDesktop::DoModal(const DialogTemplate& tmpl, HWND parent, DialogEvents& events) {
    Log("DoModal", Args(tmpl.resourceId, tmpl.caption, parent));
    if (ShouldFail("DoModal")) return -1;

    // The window, placed a little in from the top left, its controls in template order.
    const HWND hwnd = NewWindowHandle();
    Window w;
    w.caption = tmpl.caption ? tmpl.caption : "";
    const int left = 100 + UnitsToPixelsX(tmpl.x), top = 100 + UnitsToPixelsY(tmpl.y);
    w.rect = {left, top, left + UnitsToPixelsX(tmpl.cx) + 2 * kFrameX,
              top + UnitsToPixelsY(tmpl.cy) + kFrameTop + kFrameBottom};
    m_windows[Id(hwnd)] = w;

    auto modal = std::make_unique<Modal>();
    modal->hwnd = hwnd;
    modal->resourceId = tmpl.resourceId;
    modal->events = &events;
    for (const ControlTemplate& ct : tmpl.controls) {
        SimControl c{ct.id, ct.kind, NewWindowHandle(), ct.text ? ct.text : "", ct.style, ct.exStyle};
        modal->controls.push_back(c);
    }
    modal->record = m_dialogs.size();
    m_dialogs.push_back({hwnd, tmpl.resourceId, parent, w.caption, true, 0, nullptr, nullptr});
    Modal& m = *modal;
    m_modal.push_back(std::move(modal));
    ModalCloser closer{*this};

    // WM_INITDIALOG; a TRUE answer lets the dialog manager give the focus to the first tab
    // stop, and an edit that gets the focus that way has all its text selected.
    if (events.OnInitDialogMessage(hwnd)) {
        for (SimControl& c : m.controls)
            if (c.style & WS_TABSTOP) {
                if (c.kind == ControlKind::Edit) ApplySelection(c, 0, -1);
                break;
            }
    }
    RunPosted();
    if (!m.ended) {
        Log("WM_PAINT", Args(hwnd));
        events.OnPaintMessage();
        RunPosted();
    }
    while (!m.ended) {
        if (m_script.empty())
            throw ScriptExhausted("dialog " + std::to_string(m.resourceId) + " (\"" +
                                  m_windows[Id(hwnd)].caption +
                                  "\") waits for the user, but the script has no step left");
        ScriptStep step = std::move(m_script.front());
        m_script.erase(m_script.begin());
        RunStep(m, step);
        RunPosted();
    }
    return m.result;
}

void SimDesktop::RunStep(Modal& m, ScriptStep& step) {
    Log("ScriptStep", Args(StepName(step.kind), step.id));
    auto control = [&]() -> SimControl& {
        for (SimControl& c : m.controls)
            if (c.id == step.id) return c;
        throw ScriptError("dialog " + std::to_string(m.resourceId) + " has no control " +
                          std::to_string(step.id));
    };
    auto wrongKind = [&](const char* what) {
        throw ScriptError(std::string("cannot ") + what + " control " + std::to_string(step.id));
    };
    switch (step.kind) {
        case ScriptStep::Click: {
            SimControl& c = control();
            if (c.kind == ControlKind::CheckBox) c.check = c.check ? 0 : 1;  // before BN_CLICKED
            else if (c.kind != ControlKind::PushButton) wrongKind("click");
            m.events->OnCommandMessage(BN_CLICKED, c.id);
            break;
        }
        case ScriptStep::Drag: {
            SimControl& c = control();
            if (c.kind != ControlKind::Slider) wrongKind("drag");
            c.pos = ClampPos(step.pos);
            break;
        }
        case ScriptStep::Type:
        case ScriptStep::Edit: {
            SimControl& c = control();
            if (c.kind != ControlKind::Edit) wrongKind("type into");
            if (step.kind == ScriptStep::Type) {  // at the caret, over the selection
                const size_t from = static_cast<size_t>(c.selStart);
                c.text.replace(from, static_cast<size_t>(c.selEnd) - from, step.text);
                c.selStart = c.selEnd = static_cast<int>(from + step.text.size());
            } else {
                c.text = step.text;
                c.selStart = c.selEnd = static_cast<int>(c.text.size());
            }
            m.events->OnCommandMessage(EN_CHANGE, c.id);
            break;
        }
        case ScriptStep::Enter: {
            int id = IDOK;
            for (const SimControl& c : m.controls)
                if (c.kind == ControlKind::PushButton && (c.style & 0x0F) == BS_DEFPUSHBUTTON) id = c.id;
            m.events->OnCommandMessage(BN_CLICKED, id);
            break;
        }
        case ScriptStep::Escape:
        case ScriptStep::CloseBox: m.events->OnCommandMessage(BN_CLICKED, IDCANCEL); break;
        case ScriptStep::Paint:
            Log("WM_PAINT", Args(m.hwnd));
            m.events->OnPaintMessage();
            break;
        case ScriptStep::Inspect: step.look(*this); break;
    }
}

BOOL SimDesktop::EndDialog(HWND hwnd, intptr_t result) {
    Log("EndDialog", Args(hwnd, result));
    Modal* m = FindModal(hwnd);
    if (!m) {
        Fault("EndDialog on a window that runs no modal loop");
        return FALSE;
    }
    m->ended = true;
    m->result = result;
    return TRUE;
}

HWND SimDesktop::GetDlgItem(HWND hwnd, int id) {
    Log("GetDlgItem", Args(hwnd, id));
    if (Modal* m = FindModal(hwnd))
        for (const SimControl& c : m->controls)
            if (c.id == id) return c.hwnd;
    return nullptr;
}

BOOL SimDesktop::SetWindowTextA(HWND hwnd, const char* text) {
    Log("SetWindowTextA", Args(hwnd, text));
    const std::string value = text ? text : "";
    if (SimControl* c = FindControl(hwnd)) {
        // The program's own change: no EN_CHANGE, and an edit's caret goes to the start.
        c->text = value;
        c->selStart = c->selEnd = 0;
        return TRUE;
    }
    auto it = m_windows.find(Id(hwnd));
    if (it == m_windows.end()) return FALSE;
    it->second.caption = value;
    if (Modal* m = FindModal(hwnd)) m_dialogs[m->record].caption = value;
    return TRUE;
}

int SimDesktop::ClampPos(intptr_t pos) { return static_cast<int>(std::clamp<intptr_t>(pos, 0, 100)); }

void SimDesktop::ApplySelection(SimControl& edit, intptr_t start, intptr_t end) {
    const intptr_t length = static_cast<intptr_t>(edit.text.size());
    if (start == -1) {  // take away any selection, the caret stays where it is
        edit.selStart = edit.selEnd;
        return;
    }
    if (end < 0 || end > length) end = length;
    start = std::clamp<intptr_t>(start, 0, length);
    edit.selStart = static_cast<int>(std::min(start, end));
    edit.selEnd = static_cast<int>(std::max(start, end));
}

LRESULT SimDesktop::Dispatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (SimControl* c = FindControl(hwnd)) {
        switch (message) {
            case TBM_GETPOS: return c->kind == ControlKind::Slider ? c->pos : 0;
            case TBM_SETPOS:
                if (c->kind == ControlKind::Slider) c->pos = ClampPos(lParam);
                return 0;
            case BM_GETCHECK: return c->kind == ControlKind::CheckBox ? c->check : 0;
            case BM_SETCHECK:
                if (c->kind == ControlKind::CheckBox) c->check = static_cast<int>(wParam);
                return 0;
            case EM_SETSEL:
                if (c->kind == ControlKind::Edit)
                    ApplySelection(*c, static_cast<intptr_t>(wParam), lParam);
                return 0;
            default: return 0;
        }
    }
    auto it = m_windows.find(Id(hwnd));
    if (it == m_windows.end()) return 0;
    if (message == WM_SETICON) {
        HICON& slot = wParam == ICON_BIG ? it->second.bigIcon : it->second.smallIcon;
        HICON previous = slot;
        slot = reinterpret_cast<HICON>(lParam);
        if (Modal* m = FindModal(hwnd)) {
            DialogRecord& rec = m_dialogs[m->record];
            (wParam == ICON_BIG ? rec.bigIcon : rec.smallIcon) = slot;
        }
        return reinterpret_cast<LRESULT>(previous);
    }
    return 0;  // WM_ICONERASEBKGND and the rest: nothing to do, the call is in the log
}

LRESULT SimDesktop::SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Log("SendMessageA", Args(hwnd, message, wParam, lParam));
    return Dispatch(hwnd, message, wParam, lParam);
}

BOOL SimDesktop::PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Log("PostMessageA", Args(hwnd, message, wParam, lParam));
    m_posted.push_back({hwnd, message, wParam, lParam});
    return TRUE;
}

void SimDesktop::RunPosted() {
    while (!m_posted.empty()) {
        Posted p = m_posted.front();
        m_posted.erase(m_posted.begin());
        Dispatch(p.hwnd, p.message, p.wParam, p.lParam);
    }
}

int SimDesktop::MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
    Log("MessageBoxA", Args(owner, text, caption, type));
    m_messageBoxes.push_back({owner, text ? text : "", Text(caption), type});
    return m_messageBoxAnswer ? m_messageBoxAnswer(m_messageBoxes.back()) : IDOK;
}

// ================= window placement and painting =================

BOOL SimDesktop::SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy,
                              UINT flags) {
    Log("SetWindowPos", Args(hwnd, insertAfter, x, y, cx, cy, flags));
    auto it = m_windows.find(Id(hwnd));
    if (it == m_windows.end()) return FALSE;
    RECT& r = it->second.rect;
    if (!(flags & SWP_NOMOVE)) {
        const LONG w = r.right - r.left, h = r.bottom - r.top;
        r = {x, y, x + w, y + h};
    }
    if (!(flags & SWP_NOSIZE)) {
        r.right = r.left + cx;
        r.bottom = r.top + cy;
    }
    if (!(flags & SWP_NOZORDER)) {
        if (insertAfter == HWND_TOPMOST) it->second.topmost = true;
        else if (insertAfter == HWND_NOTOPMOST) it->second.topmost = false;
    }
    return TRUE;
}

BOOL SimDesktop::GetWindowRect(HWND hwnd, RECT* rect) {
    Log("GetWindowRect", Args(hwnd));
    auto it = m_windows.find(Id(hwnd));
    if (it == m_windows.end() || !rect) return FALSE;
    *rect = it->second.rect;
    return TRUE;
}

BOOL SimDesktop::GetClientRect(HWND hwnd, RECT* rect) {
    Log("GetClientRect", Args(hwnd));
    auto it = m_windows.find(Id(hwnd));
    if (it == m_windows.end() || !rect) return FALSE;
    const RECT& r = it->second.rect;
    const bool framed = !it->second.foreign;
    const LONG w = r.right - r.left - (framed ? 2 * kFrameX : 0);
    const LONG h = r.bottom - r.top - (framed ? kFrameTop + kFrameBottom : 0);
    *rect = {0, 0, std::max<LONG>(w, 0), std::max<LONG>(h, 0)};
    return TRUE;
}

BOOL SimDesktop::IsIconic(HWND hwnd) {
    Log("IsIconic", Args(hwnd));
    return m_bIconic && FindModal(hwnd) ? TRUE : FALSE;
}

int SimDesktop::GetSystemMetrics(int index) {
    Log("GetSystemMetrics", Args(index));
    return index == SM_CXICON || index == SM_CYICON ? 32 : 0;
}

HICON SimDesktop::LoadIconA(int resourceId) {
    Log("LoadIconA", Args(resourceId));
    // One stable handle per resource, far from the other handles.
    return reinterpret_cast<HICON>(uintptr_t{0x70000000} + static_cast<uintptr_t>(resourceId) * 4);
}

HDC SimDesktop::BeginPaint(HWND hwnd) {
    Log("BeginPaint", Args(hwnd));
    const uintptr_t id = NewHandle();
    m_dcs[id] = std::make_unique<Dc>(Dc{DcKind::Paint});
    ++m_nOpenPaints;
    return reinterpret_cast<HDC>(id);
}

void SimDesktop::EndPaint(HWND hwnd) {
    Log("EndPaint", Args(hwnd));
    // The paint DC of the innermost BeginPaint goes away.
    for (auto it = m_dcs.rbegin(); it != m_dcs.rend(); ++it)
        if (it->second->kind == DcKind::Paint) {
            m_dcs.erase(std::next(it).base());
            --m_nOpenPaints;
            return;
        }
    Fault("EndPaint without BeginPaint");
}

BOOL SimDesktop::DrawIcon(HDC dc, int x, int y, HICON icon) {
    Log("DrawIcon", Args(dc, x, y, icon));
    return TRUE;
}

void SimDesktop::DefaultPaint(HWND hwnd) { Log("DefaultPaint", Args(hwnd)); }

// ================= pointer, keyboard, clock =================

HCURSOR SimDesktop::SetCursor(HCURSOR cursor) {
    Log("SetCursor", Args(cursor));
    HCURSOR previous = m_hCursor;
    m_hCursor = cursor;
    m_bCursorHidden = cursor == nullptr;
    return previous;
}

BOOL SimDesktop::GetCursorPos(POINT* point) {
    Log("GetCursorPos", "");
    while (!m_pointerMoves.empty() && m_pointerMoves.front().first <= m_nCursorCalls) {
        m_cursor = m_pointerMoves.front().second;
        m_pointerMoves.erase(m_pointerMoves.begin());
    }
    ++m_nCursorCalls;
    if (!point) return FALSE;
    *point = m_cursor;
    return TRUE;
}

BOOL SimDesktop::PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax,
                              UINT removeFlags) {
    Log("PeekMessageA", Args(hwnd, filterMin, filterMax, removeFlags));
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

DWORD SimDesktop::GetTickCount() {
    const DWORD now = m_clock(m_nTickCalls++);
    Log("GetTickCount", Args(now));
    return now;
}

}  // namespace vt::sim
