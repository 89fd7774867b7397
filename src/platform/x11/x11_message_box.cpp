// The message box (what it does and lacks: x11_message_box.h).
#include "platform/x11/x11_message_box.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Return_Button.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <string>

#include "platform/x11/x11_dialogs.h"
#include "platform/x11/x11_window_manager.h"

namespace vt {

namespace {

// Static text drawn as given: no '@' symbols, no '&' underlines.
class PlainText : public Fl_Widget {
public:
    PlainText(int x, int y, int w, int h, std::string text, int size)
        : Fl_Widget(x, y, w, h), m_strText(std::move(text)), m_nSize(size) {
        box(FL_FLAT_BOX);
    }
    void draw() override {
        draw_box();
        fl_font(FL_HELVETICA, m_nSize);
        fl_color(FL_FOREGROUND_COLOR);
        fl_draw(m_strText.c_str(), x(), y(), w(), h(),
                FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE | FL_ALIGN_WRAP, nullptr, 0);
    }

private:
    std::string m_strText;
    int m_nSize;
};


// The two flags are how FLTK's callbacks and drawing report to the loop in RunMessageBox, which
// polls them.
class MessageWindow : public Fl_Double_Window {
public:
    using Fl_Double_Window::Fl_Double_Window;
    void draw() override {
        Fl_Double_Window::draw();
        // Set after the base class has painted, so a true value means the window is really on the
        // screen.
        m_bDrawn = true;
    }
    bool m_bClosed = false;
    bool m_bDrawn = false;
};

// Shared by the OK button and the window itself, so `data` must be the MessageWindow in both
// cases. It only sets the flag; the window stays up until the loop sees it.
void OnMessageClosed(Fl_Widget*, void* data) { static_cast<MessageWindow*>(data)->m_bClosed = true; }

}  // namespace

void RunMessageBox(const char* text, const char* caption, X11Dialog* owner, bool aboveAll,
                   bool (*stop)()) {
    constexpr int MARGIN = 16;
    constexpr int FONT_SIZE = 12;
    constexpr int BUTTON_W = 80;
    constexpr int BUTTON_H = 26;
    std::string body = ToLf(text);
    // The measuring below uses the current font, so this must match the font PlainText draws with,
    // or the text would not fit its area.
    fl_font(FL_HELVETICA, FONT_SIZE);
    int textW = 0;
    int textH = 0;
    // A width of 0 on entry measures without wrapping, so only the text's own line breaks count.
    fl_measure(body.c_str(), textW, textH, 0);
    // On a screen 1280 wide this gives 1280 - 128 = 1152, and the box is then at most 1184 wide.
    int maxTextW = std::max(200, Fl::w() - 8 * MARGIN);
    if (textW > maxTextW) {  // wrap a very long line rather than leave the screen
        textW = maxTextW;
        textH = 0;
        fl_measure(body.c_str(), textW, textH, 0);
    }
    int w = std::max(textW + 2 * MARGIN, BUTTON_W + 2 * MARGIN);
    int h = MARGIN + textH + MARGIN + BUTTON_H + MARGIN;

    MessageWindow window(w, h);
    window.begin();
    // Created between begin() and end(), the text and the button belong to the window, whose
    // destructor deletes them.
    new PlainText(MARGIN, MARGIN, textW, textH, body, FONT_SIZE);
    auto* ok = new Fl_Return_Button((w - BUTTON_W) / 2, h - MARGIN - BUTTON_H, BUTTON_W,
                                    BUTTON_H, "OK");
    ok->labelsize(FONT_SIZE);
    ok->callback(OnMessageClosed, &window);
    window.end();
    window.callback(OnMessageClosed, &window);  // the close box and Escape
    window.box(FL_UP_BOX);  // stands out from the dialog even with no window manager's frame
    window.set_modal();
    window.xclass("velvet-tide");
    window.label(caption);

    int x = (Fl::w() - w) / 2;
    int y = (Fl::h() - h) / 2;
    if (owner && owner->Window().shown()) {
        x = owner->Window().x() + (owner->Window().w() - w) / 2;
        y = owner->Window().y() + (owner->Window().h() - h) / 2;
    }
    // A box larger than its owner or the screen could get a negative position; its top left corner
    // stays visible instead.
    window.position(std::max(0, x), std::max(0, y));
    window.show();
    ok->take_focus();
    bool focused = false;
    while (!window.m_bClosed && !(stop && stop())) {
        // The timeout lets `stop` be asked about four times a second even when no event arrives.
        Fl::wait(0.25);
        Fl::flush();
        // Done once, and only after the first drawing: X refuses the focus to a window that is not
        // yet viewable.
        if (!focused && window.m_bDrawn) {
            focused = true;
            if (aboveAll) {
                XRaiseWindow(fl_display, fl_xid(&window));
                if (WindowManagerRunning(fl_display))
                    RequestWmState(fl_display, fl_xid(&window), true, "_NET_WM_STATE_ABOVE",
                                   "_NET_WM_STATE_DEMANDS_ATTENTION");
            }
            TakeKeyboardFocus(fl_display, fl_xid(&window));
        }
    }
    window.hide();
}

}  // namespace vt
