// The simulated desktop's dialogs: modal loops built from a DialogTemplate as control state that
// a test's script clicks, drags and types into, nested to any depth, and message boxes.
//
// Implements (sim_dialogs.cpp; the window half hands it the dialog operations):
//   [x] DoModal from a template: a framed window a little in from the top left, controls in
//       template order; WM_INITDIALOG, the first WM_PAINT, then one script step per message
//   [x] focus on the first tab stop after a TRUE WM_INITDIALOG (an edit gets its text selected)
//   [x] one script queue for nested loops, consumed by the innermost; an empty script throws
//       ScriptExhausted instead of hanging, an impossible step throws ScriptError
//   [x] EndDialog, exit() or a test's throw from a handler each close the loop and its window
//   [x] sliders (0..100), check boxes (two-state and three-state), push buttons, labels, edits
//       with a selection; TBM_GETPOS/SETPOS, BM_GETCHECK/SETCHECK, EM_SETSEL, WM_SETICON
//   [x] PostMessageA: run once the running handler has returned
//   [x] message boxes recorded and answered IDOK (or as the test says), no script step used
// Lacks:
//   [ ] keyboard navigation between controls, disabled controls, keyboard focus beyond edits
//   [ ] messages other than the ones above (answered 0); messages posted to a window that is
//       neither a dialog nor one of its controls are dropped
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/dialog_template.h"
#include "platform/sim/sim_log.h"
#include "platform/win_types.h"
#include "platform/window_services.h"

namespace vt::sim {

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

// A dialog's frame around its client area, in pixels: borders and the caption bar.
constexpr int kFrameX = 3;
constexpr int kFrameTop = 22;
constexpr int kFrameBottom = 3;

// A top-level window: a dialog's own (here), or one a test added (the window half).
struct SimWindow {
    std::string caption;
    RECT rect;
    bool topmost = false;
    bool foreign = false;  // added by the test, not a dialog: it has no frame of ours
    HICON bigIcon = nullptr, smallIcon = nullptr;
};

// A control of an open dialog, as a test sees it.
struct SimControl {
    int id;
    ControlKind kind;
    HWND hwnd;
    std::string text;  // caption of buttons and labels, contents of edits
    DWORD style, exStyle;
    int pos = 0;    // slider position, 0..100
    int check = 0;  // check box state: 0, 1, or 2 (indeterminate) for a three-state box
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

struct MessageBoxRecord {
    HWND owner;
    std::string text;
    std::optional<std::string> caption;  // nullopt: the program passed nullptr
    UINT type;
};

class SimDialogs {
public:
    explicit SimDialogs(SimLog& log);
    ~SimDialogs();
    SimDialogs(const SimDialogs&) = delete;
    SimDialogs& operator=(const SimDialogs&) = delete;

    // ---- the user's script: one queue, consumed by the innermost modal loop ----
    void QueueClick(int id);  // an auto check box changes state first; then BN_CLICKED
    void QueueDrag(int id, int pos);  // slider moves (clamped to 0..100); no notification
    // Types `text` at the caret, over the selection if there is one (after the program set the
    // text, the caret stands at its start); EN_CHANGE follows.
    void QueueType(int id, const std::string& text);
    // The user's edit leaves exactly `text` (a delete, cut or paste); EN_CHANGE follows.
    void QueueEdit(int id, const std::string& text);
    void QueueEnter();     // BN_CLICKED from the default button (IDOK when there is none)
    void QueueEscape();    // BN_CLICKED from IDCANCEL
    void QueueCloseBox();  // BN_CLICKED from IDCANCEL
    void QueuePaint();     // another WM_PAINT
    size_t ScriptStepsLeft() const { return m_script.size(); }
    // How message boxes are answered (default: IDOK). May throw.
    void SetMessageBoxAnswer(std::function<int(const MessageBoxRecord&)> answer);

    // ---- inspection ----
    const std::vector<DialogRecord>& Dialogs() const { return m_dialogs; }
    const std::vector<MessageBoxRecord>& MessageBoxes() const { return m_messageBoxes; }
    int ModalDepth() const { return static_cast<int>(m_modal.size()); }
    // The innermost open dialog (nullptr when none) and its controls.
    HWND ActiveDialog() const { return m_modal.empty() ? nullptr : m_modal.back()->hwnd; }
    const SimControl& Control(int id) const;  // throws ScriptError when there is none
    int SliderPos(int id) const { return Control(id).pos; }
    int CheckState(int id) const { return Control(id).check; }
    const std::string& ControlText(int id) const { return Control(id).text; }
    bool HasSelection(int id) const { return Control(id).selStart != Control(id).selEnd; }

private:
    friend class SimWindows;   // hands over the dialog operations of WindowServices
    friend class SimDesktop;   // QueueInspect, which knows the whole desktop

    struct ScriptStep {
        enum Kind { Click, Drag, Type, Edit, Enter, Escape, CloseBox, Paint, Inspect } kind;
        int id = 0;
        int pos = 0;
        std::string text;
        std::function<void()> look;
    };
    // An open dialog: its window, controls, the program's handlers, and how it ends.
    struct Modal {
        HWND hwnd;
        SimWindow window;
        int resourceId;
        size_t record;  // index in m_dialogs
        DialogEvents* events;
        std::vector<SimControl> controls;
        bool ended = false;
        intptr_t result = 0;
    };
    struct Posted {
        HWND hwnd;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    struct ModalCloser;

    // ---- what the window half hands over (already logged there) ----
    intptr_t RunModal(const DialogTemplate& tmpl, HWND parent, DialogEvents& events);
    BOOL End(HWND hwnd, intptr_t result);
    HWND Item(HWND hwnd, int id) const;
    // The program sets the text of a control or the caption of a dialog; false for neither.
    bool SetText(HWND hwnd, const std::string& text);
    // A message for a control or a dialog window; nullopt for any other window.
    std::optional<LRESULT> Dispatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT type);
    // The open dialogs' windows, outermost first; the window of `hwnd` if it is one of them.
    std::vector<std::pair<HWND, SimWindow*>> OpenWindows();
    SimWindow* WindowOf(HWND hwnd) const;
    // The text of a control, or nullptr when `hwnd` is none.
    const std::string* ControlTextOf(HWND hwnd) const;
    void QueueLook(std::function<void()> look);

    Modal* FindModal(HWND hwnd) const;
    SimControl* FindControl(HWND hwnd) const;
    void RunStep(Modal& modal, ScriptStep& step);
    void RunPosted();
    void CloseInnermost();
    void QueueStep(ScriptStep step) { m_script.push_back(std::move(step)); }

    SimLog& m_log;
    std::vector<std::unique_ptr<Modal>> m_modal;  // innermost last
    std::vector<DialogRecord> m_dialogs;
    std::vector<ScriptStep> m_script;  // front first
    std::vector<Posted> m_posted;
    std::vector<MessageBoxRecord> m_messageBoxes;
    std::function<int(const MessageBoxRecord&)> m_messageBoxAnswer;
};

}  // namespace vt::sim
