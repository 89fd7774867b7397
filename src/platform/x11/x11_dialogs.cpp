// One open dialog as FLTK widgets (what it does and lacks: x11_dialogs.h).
#include "platform/x11/x11_dialogs.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>
#include <FL/Fl_Text_Editor.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <cmath>

#include "platform/common/window_answers.h"
#include "platform/x11/x11_icon.h"

namespace vt {

std::string ToLf(const char* text) {
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '\r') {
            out += '\n';
            if (p[1] == '\n') ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

namespace {

constexpr int TRACKBAR_MIN = 0;
constexpr int TRACKBAR_MAX = 100;

// a * b / c rounded to the nearest, as the dialog manager scales dialog units.
int MulDiv(int a, int b, int c) { return (a * b + c / 2) / c; }

bool NoModifiers() { return !(Fl::event_state() & (FL_ALT | FL_CTRL | FL_META)); }
bool IsEnter(int key) { return key == FL_Enter || key == FL_KP_Enter; }

// A multi-line edit as a dialog has it: Enter, Escape and Tab belong to the dialog (default
// button, Cancel, next control), not to the text.
class DialogEditor : public Fl_Text_Editor {
public:
    using Fl_Text_Editor::Fl_Text_Editor;
    int handle(int event) override {
        if (event == FL_KEYBOARD && NoModifiers() &&
            (IsEnter(Fl::event_key()) || Fl::event_key() == FL_Escape ||
             Fl::event_key() == FL_Tab))
            return 0;
        return Fl_Text_Editor::handle(event);
    }
};

void OnControlClicked(Fl_Widget*, void* data) {
    auto* control = static_cast<X11Dialog::Control*>(data);
    control->owner->QueueCommand(BN_CLICKED, control->id);
}

void OnLineEdited(Fl_Widget*, void* data) {
    auto* control = static_cast<X11Dialog::Control*>(data);
    control->owner->QueueCommand(EN_CHANGE, control->id);
}

void OnCloseBox(Fl_Widget*, void* data) {
    static_cast<X11Dialog*>(data)->QueueCommand(BN_CLICKED, IDCANCEL);
}

// The templates were laid out for a narrower font than most Linux sans faces: widen the
// dialog unit until every caption fits its control, by at most a third, so that no label is
// cut off and the layout keeps its proportions. Needs the dialog's font selected.
int BaseXToFitTexts(const DialogTemplate& tmpl, int baseX) {
    int needed = baseX;
    for (const ControlTemplate& c : tmpl.controls) {
        if (!c.text || !*c.text || c.cx <= 0) continue;
        int text = static_cast<int>(fl_width(c.text) + 0.5);
        int extra = 4;  // FLTK keeps a label a little inside its box
        if (c.kind == ControlKind::CheckBox) extra = fl_height() + 4;  // the box beside it
        else if (c.kind == ControlKind::PushButton) extra = 6;
        else if (c.kind != ControlKind::Label) continue;
        needed = std::max(needed, ((text + extra) * 4 + c.cx - 1) / c.cx);
    }
    return std::min(needed, baseX + (baseX + 2) / 3);
}

}  // namespace

// The dialog's FLTK window: keys the dialog manager owns, and a paint after each drawing.
class DialogWindow : public Fl_Double_Window {
public:
    DialogWindow(int w, int h, X11Dialog& dialog) : Fl_Double_Window(w, h), m_dialog(dialog) {}

    int handle(int event) override {
        if ((event == FL_KEYBOARD || event == FL_SHORTCUT) && NoModifiers()) {
            // FLTK would hide the window on Escape; the program decides what Cancel does.
            if (Fl::event_key() == FL_Escape) {
                m_dialog.QueueCommand(BN_CLICKED, IDCANCEL);
                return 1;
            }
            if (IsEnter(Fl::event_key())) {
                m_dialog.EnterPressed();
                return 1;
            }
        }
        return Fl_Double_Window::handle(event);
    }

    // FLTK's own drawing is the framework's painting; the program's WM_PAINT follows it.
    void draw() override {
        // A control that redraws itself (focus, a moved slider) is no paint of the window's.
        bool whole = damage() & (FL_DAMAGE_ALL | FL_DAMAGE_EXPOSE);
        Fl_Double_Window::draw();
        m_dialog.m_bDrawn = true;
        if (whole) m_dialog.QueuePaint();
    }

private:
    X11Dialog& m_dialog;
};

// ---- building ----

X11Dialog::X11Dialog(const DialogTemplate& tmpl, DialogEvents& events, X11Dialog* owner)
    : m_events(events), m_pOwner(owner) {
    Build(tmpl);
}

X11Dialog::~X11Dialog() {
    // The editors refer to their buffers until they are gone: the window goes first.
    if (m_pWindow) m_pWindow->hide();
    m_pWindow.reset();
    m_buffers.clear();
}

void X11Dialog::Build(const DialogTemplate& tmpl) {
    // Dialog units come from the font's average character width and its height, as the
    // dialog manager measures them; a point is 1.5 pixels at the usual 96 dots per inch.
    m_nFontSize = tmpl.fontPointSize > 0 ? std::max(8, tmpl.fontPointSize * 3 / 2) : 12;
    fl_font(FL_HELVETICA, m_nFontSize);
    int alphabet = static_cast<int>(
        fl_width("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") + 0.5);
    m_nBaseX = std::max(1, (alphabet / 26 + 1) / 2);
    m_nBaseY = std::max(1, fl_height());
    m_nBaseX = std::max(m_nBaseX, BaseXToFitTexts(tmpl, m_nBaseX));

    m_pWindow = std::make_unique<DialogWindow>(MulDiv(tmpl.cx, m_nBaseX, 4),
                                               MulDiv(tmpl.cy, m_nBaseY, 8), *this);
    m_pWindow->begin();
    for (const ControlTemplate& control : tmpl.controls) {
        auto record = std::make_unique<Control>(
            Control{control.id, control.kind, control.style, nullptr, nullptr, this});
        record->widget = MakeControl(control, *record);
        m_controls.push_back(std::move(record));
    }
    m_pWindow->end();
    // Children keep their template positions whatever happens to the window's size (a run
    // stretches it over the screen).
    m_pWindow->resizable(nullptr);
    m_pWindow->set_modal();
    m_pWindow->callback(OnCloseBox, this);
    m_pWindow->xclass("velvet-tide");
    SetCaption(tmpl.caption);
}

Fl_Widget* X11Dialog::MakeControl(const ControlTemplate& c, Control& record) {
    int x = MulDiv(c.x, m_nBaseX, 4);
    int y = MulDiv(c.y, m_nBaseY, 8);
    int w = MulDiv(c.cx, m_nBaseX, 4);
    int h = MulDiv(c.cy, m_nBaseY, 8);
    Fl_Widget* widget = nullptr;
    switch (c.kind) {
    case ControlKind::PushButton:
        if ((c.style & 0x0F) == BS_DEFPUSHBUTTON)
            widget = new Fl_Return_Button(x, y, w, h);
        else
            widget = new Fl_Button(x, y, w, h);
        widget->callback(OnControlClicked, &record);
        break;
    case ControlKind::CheckBox:
        // Fl_Check_Button toggles itself before its callback, as an auto check box does.
        widget = new Fl_Check_Button(x, y, w, h);
        widget->callback(OnControlClicked, &record);
        break;
    case ControlKind::Slider: {
        auto* slider = new Fl_Slider(x, y, w, h);
        slider->type(FL_HOR_NICE_SLIDER);
        slider->bounds(TRACKBAR_MIN, TRACKBAR_MAX);
        slider->step(1);
        slider->value(TRACKBAR_MIN);
        widget = slider;
        break;
    }
    case ControlKind::Label: {
        auto* box = new Fl_Box(x, y, w, h);
        // Not clipped: a caption a little wider than its box in this font (a right-aligned row
        // label such as "Green ") reaches into the margin rather than losing its first letter.
        Fl_Align align = FL_ALIGN_INSIDE;
        if (c.style & SS_RIGHT)
            align |= FL_ALIGN_RIGHT;
        else if (!(c.style & SS_CENTER))
            align |= FL_ALIGN_LEFT;
        // Without SS_CENTERIMAGE a static text starts at the top and wraps.
        if (!(c.style & SS_CENTERIMAGE)) align |= FL_ALIGN_TOP | FL_ALIGN_WRAP;
        box->align(align);
        widget = box;
        break;
    }
    case ControlKind::Edit:
        if (c.style & ES_MULTILINE) {
            auto buffer = std::make_unique<Fl_Text_Buffer>();
            record.buffer = buffer.get();
            Fl_Text_Display* text = (c.style & ES_READONLY)
                                        ? new Fl_Text_Display(x, y, w, h)
                                        : new DialogEditor(x, y, w, h);
            text->buffer(buffer.get());
            text->textfont(FL_HELVETICA);
            text->textsize(m_nFontSize);
            text->wrap_mode(Fl_Text_Display::WRAP_AT_BOUNDS, 0);
            buffer->add_modify_callback(OnBufferModified, &record);
            m_buffers.push_back(std::move(buffer));
            widget = text;
        } else {
            auto* input = new Fl_Input(x, y, w, h);
            input->textsize(m_nFontSize);
            input->when(FL_WHEN_CHANGED);
            input->callback(OnLineEdited, &record);
            if (c.style & ES_READONLY) input->readonly(1);
            widget = input;
        }
        break;
    }
    if (!widget) widget = new Fl_Box(x, y, w, h);  // a kind this backend does not know
    widget->labelfont(FL_HELVETICA);
    widget->labelsize(m_nFontSize);
    if (c.kind == ControlKind::Edit) {
        record.widget = widget;
        if (c.text && *c.text) SetControlText(record, c.text);  // the template's own text
    } else {
        widget->copy_label(c.text ? c.text : "");
        if (!(c.style & WS_TABSTOP)) widget->clear_visible_focus();
    }
    return widget;
}

void X11Dialog::OnBufferModified(int, int nInserted, int nDeleted, int, const char*, void* arg) {
    auto* control = static_cast<Control*>(arg);
    X11Dialog* dialog = control->owner;
    if (dialog->m_bProgramSetsText || (nInserted == 0 && nDeleted == 0)) return;
    dialog->QueueCommand(EN_CHANGE, control->id);
}

// ---- lookup ----

X11Dialog::Control* X11Dialog::FindControl(HWND hwnd) {
    for (auto& control : m_controls)
        if (ControlHandle(*control) == hwnd) return control.get();
    return nullptr;
}

X11Dialog::Control* X11Dialog::ControlById(int id) {
    for (auto& control : m_controls)
        if (control->id == id) return control.get();
    return nullptr;
}

Fl_Window& X11Dialog::Window() { return *m_pWindow; }

unsigned long X11Dialog::Xid() const { return m_pWindow->shown() ? fl_xid(m_pWindow.get()) : 0; }

void X11Dialog::Show() {
    int w = m_pWindow->w();
    int h = m_pWindow->h();
    int x = (Fl::w() - w) / 2;
    int y = (Fl::h() - h) / 2;
    if (m_pOwner && m_pOwner->m_pWindow->shown()) {
        const Fl_Window& owner = *m_pOwner->m_pWindow;
        x = owner.x() + (owner.w() - w) / 2;
        y = owner.y() + (owner.h() - h) / 2;
    }
    m_pWindow->position(std::max(0, x), std::max(0, y));
    m_pWindow->show();
    // The focus starts on the first control with a tab stop, as the dialog manager does it.
    for (auto& control : m_controls)
        if ((control->style & WS_TABSTOP) && control->widget->take_focus()) break;
}

// ---- the queue ----

void X11Dialog::QueueCommand(UINT notification, int id) {
    // One pending EN_CHANGE per edit is enough: the handler looks at the text as it is then.
    if (notification == EN_CHANGE && !m_queue.empty()) {
        const Queued& last = m_queue.back();
        if (last.kind == Queued::Command && last.message == EN_CHANGE && last.id == id) return;
    }
    m_queue.push_back(Queued{Queued::Command, notification, id, nullptr, 0, 0});
}

void X11Dialog::QueuePosted(HWND target, UINT message, WPARAM wParam, LPARAM lParam) {
    m_queue.push_back(Queued{Queued::Posted, message, 0, target, wParam, lParam});
}

void X11Dialog::QueuePaint() { m_bPaintDue = true; }

void X11Dialog::EnterPressed() {
    Fl_Widget* focus = Fl::focus();
    for (auto& control : m_controls) {
        if (control->kind == ControlKind::PushButton && control->widget == focus) {
            QueueCommand(BN_CLICKED, control->id);
            return;
        }
    }
    for (auto& control : m_controls) {
        if (control->kind == ControlKind::PushButton &&
            (control->style & 0x0F) == BS_DEFPUSHBUTTON) {
            QueueCommand(BN_CLICKED, control->id);
            return;
        }
    }
    QueueCommand(BN_CLICKED, IDOK);
}

void X11Dialog::Deliver() {
    if (!m_bDrawn) return;
    while (!m_queue.empty() && !m_bEnded) {
        Queued item = m_queue.front();
        m_queue.pop_front();
        if (item.kind == Queued::Command)
            m_events.OnCommandMessage(item.message, item.id);
        else
            DeliverPosted(item);
    }
    // WM_PAINT comes after everything else that is queued.
    if (m_bPaintDue && !m_bEnded) {
        m_bPaintDue = false;
        m_events.OnPaintMessage();
    }
}

void X11Dialog::DeliverPosted(const Queued& item) {
    if (Control* control = FindControl(item.target))
        SendToControl(*control, item.message, item.wParam, item.lParam);
}

void X11Dialog::End(intptr_t result) {
    if (m_bEnded) return;
    m_bEnded = true;
    m_nResult = result;
}

// ---- what the program does ----

void X11Dialog::SetCaption(const char* text) {
    m_strCaption = text ? text : "";
    m_pWindow->label(m_strCaption.c_str());
}

void X11Dialog::SetControlText(Control& control, const char* text) {
    if (control.buffer) {
        RestoreTextFromProgram(control, ToLf(text));
    } else if (auto* input = dynamic_cast<Fl_Input*>(control.widget)) {
        input->value(text ? text : "");
    } else {
        control.widget->copy_label(text ? text : "");
        // A label has no box of its own: its old text goes only when the window repaints.
        m_pWindow->redraw();
    }
}

void X11Dialog::RestoreTextFromProgram(Control& control, const std::string& text) {
    // Setting the text from the program is no change of the user's: no EN_CHANGE, so that a
    // handler that puts a read-only text back does not call itself again.
    m_bProgramSetsText = true;
    control.buffer->text(text.c_str());
    m_bProgramSetsText = false;
    if (auto* display = dynamic_cast<Fl_Text_Display*>(control.widget))
        display->insert_position(0);
}

LRESULT X11Dialog::SendToControl(Control& control, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case TBM_GETPOS:
        if (auto* slider = dynamic_cast<Fl_Slider*>(control.widget))
            return static_cast<LRESULT>(std::lround(slider->value()));
        return 0;
    case TBM_SETPOS:
        if (auto* slider = dynamic_cast<Fl_Slider*>(control.widget)) {
            LPARAM position = std::clamp<LPARAM>(lParam, TRACKBAR_MIN, TRACKBAR_MAX);
            slider->value(static_cast<double>(position));
            if (wParam) slider->redraw();
        }
        return 0;
    case BM_GETCHECK:
        if (auto* check = dynamic_cast<Fl_Check_Button*>(control.widget)) return check->value();
        return 0;
    case BM_SETCHECK:
        // Held to what the box's style allows, as Windows holds it: a two-state box asked
        // for the third state (indeterminate) is checked. FLTK has no third state to show, so
        // a three-state box shows and reads back its third state as checked too.
        if (auto* check = dynamic_cast<Fl_Check_Button*>(control.widget))
            check->value(CheckStateAfterSet(control.style, wParam) != 0 ? 1 : 0);
        return 0;
    case EM_SETSEL:
        if (control.buffer) {
            auto start = static_cast<intptr_t>(wParam);
            intptr_t end = lParam;
            if (start < 0) {
                control.buffer->unselect();  // a start of -1 removes the selection
            } else {
                if (end < 0) end = control.buffer->length();
                control.buffer->select(static_cast<int>(start), static_cast<int>(end));
            }
        } else if (auto* input = dynamic_cast<Fl_Input*>(control.widget)) {
            auto start = static_cast<intptr_t>(wParam);
            if (start < 0)
                input->position(input->position());
            else
                input->position(static_cast<int>(start),
                                lParam < 0 ? input->size() : static_cast<int>(lParam));
        }
        return 0;
    default:
        return 0;
    }
}

HICON X11Dialog::SetIcon(WPARAM which, HICON icon) {
    HICON& slot = which == ICON_BIG ? m_hBigIcon : m_hSmallIcon;
    HICON previous = slot;
    slot = icon;
    // Our icons are X11Icon records; the window manager gets both sizes of whichever is set.
    const auto* chosen = reinterpret_cast<const X11Icon*>(m_hBigIcon ? m_hBigIcon : m_hSmallIcon);
    if (chosen) {
        const Fl_RGB_Image* images[] = {chosen->big, chosen->small};
        m_pWindow->icons(images, 2);
    }
    return previous;
}

}  // namespace vt
