// The simulated desktop's modal dialogs: building a dialog from its template, the modal loop
// that runs the test's script, the controls' messages, posted messages and message boxes.
//
// Implements: everything sim_dialogs.h checks off. Lacks: see sim_dialogs.h.
#include "platform/sim/sim_dialogs.h"

#include <algorithm>

#include "platform/common/window_answers.h"

namespace vt::sim {

namespace {

// The button types of a check box (the low four bits of its style), as Windows numbers them.
constexpr DWORD kTypeMask = 0x0F;
constexpr DWORD kAutoCheckBox = 0x03;    // BS_AUTOCHECKBOX
constexpr DWORD kAutoThreeState = 0x06;  // BS_AUTO3STATE

// Dialog units to pixels for "MS Sans Serif" 8 point: 6 x 13 pixel base units.
int UnitsToPixelsX(int units) { return units * 6 / 4; }
int UnitsToPixelsY(int units) { return units * 13 / 8; }

int ClampPos(intptr_t pos) { return static_cast<int>(std::clamp<intptr_t>(pos, 0, 100)); }

// What a click leaves in a check box: an auto box goes on to its next state (a three-state one
// through indeterminate), any other (BS_CHECKBOX, BS_3STATE) is left to the program.
int CheckAfterClick(const SimControl& c) {
    switch (c.style & kTypeMask) {
        case kAutoCheckBox: return c.check ? 0 : 1;
        case kAutoThreeState: return (c.check + 1) % 3;
        default: return c.check;
    }
}

void ApplySelection(SimControl& edit, intptr_t start, intptr_t end) {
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

const char* StepName(int kind) {
    static const char* const names[] = {"click", "drag",      "type",  "edit",   "enter",
                                        "escape", "close box", "paint", "inspect"};
    return names[kind];
}

}  // namespace

SimDialogs::SimDialogs(SimLog& log) : m_log(log) {}
SimDialogs::~SimDialogs() = default;

// ================= the test's side =================

void SimDialogs::QueueClick(int id) { QueueStep({ScriptStep::Click, id, 0, {}, {}}); }
void SimDialogs::QueueDrag(int id, int pos) { QueueStep({ScriptStep::Drag, id, pos, {}, {}}); }
void SimDialogs::QueueType(int id, const std::string& text) { QueueStep({ScriptStep::Type, id, 0, text, {}}); }
void SimDialogs::QueueEdit(int id, const std::string& text) { QueueStep({ScriptStep::Edit, id, 0, text, {}}); }
void SimDialogs::QueueEnter() { QueueStep({ScriptStep::Enter, 0, 0, {}, {}}); }
void SimDialogs::QueueEscape() { QueueStep({ScriptStep::Escape, 0, 0, {}, {}}); }
void SimDialogs::QueueCloseBox() { QueueStep({ScriptStep::CloseBox, 0, 0, {}, {}}); }
void SimDialogs::QueuePaint() { QueueStep({ScriptStep::Paint, 0, 0, {}, {}}); }
void SimDialogs::QueueLook(std::function<void()> look) {
    QueueStep({ScriptStep::Inspect, 0, 0, {}, std::move(look)});
}

void SimDialogs::SetMessageBoxAnswer(std::function<int(const MessageBoxRecord&)> answer) {
    m_messageBoxAnswer = std::move(answer);
}

const SimControl& SimDialogs::Control(int id) const {
    if (m_modal.empty()) throw ScriptError("no dialog is open");
    for (const SimControl& c : m_modal.back()->controls)
        if (c.id == id) return c;
    throw ScriptError("the open dialog has no control " + std::to_string(id));
}

// ---- lookups ----

SimDialogs::Modal* SimDialogs::FindModal(HWND hwnd) const {
    for (const auto& m : m_modal)
        if (m->hwnd == hwnd) return m.get();
    return nullptr;
}

SimControl* SimDialogs::FindControl(HWND hwnd) const {
    for (const auto& m : m_modal)
        for (SimControl& c : m->controls)
            if (c.hwnd == hwnd) return &c;
    return nullptr;
}

std::vector<std::pair<HWND, SimWindow*>> SimDialogs::OpenWindows() {
    std::vector<std::pair<HWND, SimWindow*>> out;
    for (const auto& m : m_modal) out.push_back({m->hwnd, &m->window});
    return out;
}

SimWindow* SimDialogs::WindowOf(HWND hwnd) const {
    Modal* m = FindModal(hwnd);
    return m ? &m->window : nullptr;
}

const std::string* SimDialogs::ControlTextOf(HWND hwnd) const {
    const SimControl* c = FindControl(hwnd);
    return c ? &c->text : nullptr;
}

// ================= the modal loop =================

// Closes the innermost dialog however its loop is left (EndDialog, exit(), a test's throw).
struct SimDialogs::ModalCloser {
    SimDialogs& dialogs;
    ~ModalCloser() { dialogs.CloseInnermost(); }
};

void SimDialogs::CloseInnermost() {
    Modal& m = *m_modal.back();
    DialogRecord& rec = m_dialogs[m.record];
    rec.open = false;
    rec.result = m.result;
    rec.caption = m.window.caption;
    m_modal.pop_back();
}

intptr_t SimDialogs::RunModal(const DialogTemplate& tmpl, HWND parent, DialogEvents& events) {
    // The window, placed a little in from the top left, its controls in template order.
    auto modal = std::make_unique<Modal>();
    modal->hwnd = reinterpret_cast<HWND>(m_log.NewHandle());
    modal->window.caption = tmpl.caption ? tmpl.caption : "";
    const int left = 100 + UnitsToPixelsX(tmpl.x), top = 100 + UnitsToPixelsY(tmpl.y);
    modal->window.rect = {left, top, left + UnitsToPixelsX(tmpl.cx) + 2 * kFrameX,
                          top + UnitsToPixelsY(tmpl.cy) + kFrameTop + kFrameBottom};
    modal->resourceId = tmpl.resourceId;
    modal->events = &events;
    for (const ControlTemplate& ct : tmpl.controls) {
        const HWND hwnd = reinterpret_cast<HWND>(m_log.NewHandle());
        modal->controls.push_back({ct.id, ct.kind, hwnd, ct.text ? ct.text : "", ct.style, ct.exStyle});
    }
    modal->record = m_dialogs.size();
    m_dialogs.push_back({modal->hwnd, tmpl.resourceId, parent, modal->window.caption, true, 0, nullptr, nullptr});
    Modal& m = *modal;
    m_modal.push_back(std::move(modal));
    ModalCloser closer{*this};

    // WM_INITDIALOG; a TRUE answer lets the dialog manager give the focus to the first tab
    // stop, and an edit that gets the focus that way has all its text selected.
    if (events.OnInitDialogMessage(m.hwnd)) {
        for (SimControl& c : m.controls)
            if (c.style & WS_TABSTOP) {
                if (c.kind == ControlKind::Edit) ApplySelection(c, 0, -1);
                break;
            }
    }
    RunPosted();
    if (!m.ended) {
        m_log.Record(Op::WmPaint, m.hwnd);
        events.OnPaintMessage();
        RunPosted();
    }
    while (!m.ended) {
        if (m_script.empty())
            throw ScriptExhausted("dialog " + std::to_string(m.resourceId) + " (\"" + m.window.caption +
                                  "\") waits for the user, but the script has no step left");
        ScriptStep step = std::move(m_script.front());
        m_script.erase(m_script.begin());
        RunStep(m, step);
        RunPosted();
    }
    return m.result;
}

void SimDialogs::RunStep(Modal& m, ScriptStep& step) {
    m_log.Record(Op::ScriptStep, StepName(step.kind), step.id);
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
            if (c.kind == ControlKind::CheckBox) c.check = CheckAfterClick(c);  // before BN_CLICKED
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
            m_log.Record(Op::WmPaint, m.hwnd);
            m.events->OnPaintMessage();
            break;
        case ScriptStep::Inspect: step.look(); break;
    }
}

BOOL SimDialogs::End(HWND hwnd, intptr_t result) {
    Modal* m = FindModal(hwnd);
    if (!m) {
        m_log.Fault("EndDialog on a window that runs no modal loop");
        return FALSE;
    }
    m->ended = true;
    m->result = result;
    return TRUE;
}

HWND SimDialogs::Item(HWND hwnd, int id) const {
    if (Modal* m = FindModal(hwnd))
        for (const SimControl& c : m->controls)
            if (c.id == id) return c.hwnd;
    return nullptr;
}

bool SimDialogs::SetText(HWND hwnd, const std::string& text) {
    if (SimControl* c = FindControl(hwnd)) {
        // The program's own change: no EN_CHANGE, and an edit's caret goes to the start.
        c->text = text;
        c->selStart = c->selEnd = 0;
        return true;
    }
    Modal* m = FindModal(hwnd);
    if (!m) return false;
    m->window.caption = text;
    m_dialogs[m->record].caption = text;
    return true;
}

// ================= messages =================

std::optional<LRESULT> SimDialogs::Dispatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (SimControl* c = FindControl(hwnd)) {
        switch (message) {
            case TBM_GETPOS: return c->kind == ControlKind::Slider ? c->pos : 0;
            case TBM_SETPOS:
                if (c->kind == ControlKind::Slider) c->pos = ClampPos(lParam);
                return 0;
            case BM_GETCHECK: return c->kind == ControlKind::CheckBox ? c->check : 0;
            case BM_SETCHECK:
                // No more than the style allows, as Windows stores it (platform/common).
                if (c->kind == ControlKind::CheckBox) c->check = CheckStateAfterSet(c->style, wParam);
                return 0;
            case EM_SETSEL:
                if (c->kind == ControlKind::Edit) ApplySelection(*c, static_cast<intptr_t>(wParam), lParam);
                return 0;
            default: return 0;
        }
    }
    Modal* m = FindModal(hwnd);
    if (!m) return std::nullopt;
    if (message == WM_SETICON) {
        HICON& slot = wParam == ICON_BIG ? m->window.bigIcon : m->window.smallIcon;
        const HICON previous = slot;
        slot = reinterpret_cast<HICON>(lParam);
        DialogRecord& rec = m_dialogs[m->record];
        (wParam == ICON_BIG ? rec.bigIcon : rec.smallIcon) = slot;
        return reinterpret_cast<LRESULT>(previous);
    }
    return 0;  // WM_ICONERASEBKGND and the rest: nothing to do, the call is in the log
}

void SimDialogs::Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    m_posted.push_back({hwnd, message, wParam, lParam});
}

void SimDialogs::RunPosted() {
    while (!m_posted.empty()) {
        const Posted p = m_posted.front();
        m_posted.erase(m_posted.begin());
        Dispatch(p.hwnd, p.message, p.wParam, p.lParam);
    }
}

int SimDialogs::ShowMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    m_messageBoxes.push_back({owner, text ? text : "", caption ? std::optional<std::string>(caption) : std::nullopt, type});
    return m_messageBoxAnswer ? m_messageBoxAnswer(m_messageBoxes.back()) : IDOK;
}

}  // namespace vt::sim
