// One open dialog on X11: an FLTK window built from a DialogTemplate (controls at the
// template's positions, dialog units scaled from the font), the control handles the program
// talks to, and the queue through which FLTK's callbacks reach the program.
//
//   implements: push buttons (the default one on Enter), auto check boxes, trackbars of
//               0..100, single-line edits (EN_CHANGE as typed) and multi-line ones (read-only
//               or not; Enter, Escape and Tab left to the dialog), static texts (SS_LEFT /
//               CENTER / RIGHT, SS_CENTERIMAGE); dialog units from the font, widened so that
//               every caption fits; the first tab stop focused; Escape and the close box as
//               IDCANCEL; WM_PAINT after each full drawing; TBM_GETPOS/SETPOS, BM_GETCHECK /
//               SETCHECK (held to what the style allows), EM_SETSEL; WM_SETICON
//   lacks:      a third check state to show (a three-state box shows and reads back its
//               third state as checked: FLTK has two); control kinds the templates do not
//               use (a box stands in their place); keyboard accelerators (Alt and a letter)
//
// FLTK calls our callbacks in the middle of its own event handling; the program's handlers
// may open nested dialogs, run the saver or end the process. So callbacks only queue
// (commands, posted messages, paints) and the modal loop delivers the queue between two
// Fl::wait() calls, where nothing of FLTK is on the stack.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/window_services.h"

class Fl_Widget;
class Fl_Window;
class Fl_Text_Buffer;

namespace vt {

struct X11Icon;
class DialogWindow;

class X11Dialog {
public:
    struct Control {
        int id;
        ControlKind kind;
        DWORD style;
        Fl_Widget* widget;       // owned by the window
        Fl_Text_Buffer* buffer;  // multi-line edits only; owned by the dialog
        X11Dialog* owner;
    };

    // Builds the window (not shown yet). owner may be nullptr.
    X11Dialog(const DialogTemplate& tmpl, DialogEvents& events, X11Dialog* owner);
    ~X11Dialog();
    X11Dialog(const X11Dialog&) = delete;
    X11Dialog& operator=(const X11Dialog&) = delete;

    HWND Handle() { return reinterpret_cast<HWND>(this); }
    static HWND ControlHandle(Control& control) { return reinterpret_cast<HWND>(&control); }
    Control* FindControl(HWND hwnd);  // one of this dialog's controls, or nullptr
    Control* ControlById(int id);
    Fl_Window& Window();
    unsigned long Xid() const;  // 0 until shown
    DialogEvents& Events() { return m_events; }

    // Centred over the owner (or the screen), shown, not waited for.
    void Show();
    // The window has been drawn at least once since it was shown.
    bool Drawn() const { return m_bDrawn; }

    // ---- the queue: filled from FLTK's callbacks, delivered by Deliver() ----
    void QueueCommand(UINT notification, int id);
    void QueuePosted(HWND target, UINT message, WPARAM wParam, LPARAM lParam);
    void QueuePaint();
    void EnterPressed();  // Enter: the focused push button, else the default one, else IDOK
    // Delivers what is queued, in order, then one paint if due; stops as soon as the dialog
    // has ended. Does nothing before the window was first drawn.
    void Deliver();

    void End(intptr_t result);
    bool Ended() const { return m_bEnded; }
    // Another client destroyed the window (xdotool windowclose, XDestroyWindow): the run on it
    // ends as a key would, and then the dialog as its close box would.
    void WindowDestroyed() { m_bWindowDestroyed = true; }
    bool IsWindowDestroyed() const { return m_bWindowDestroyed; }
    intptr_t Result() const { return m_nResult; }

    // ---- what the program does to the dialog and its controls ----
    void SetCaption(const char* text);
    void SetControlText(Control& control, const char* text);
    LRESULT SendToControl(Control& control, UINT message, WPARAM wParam, LPARAM lParam);
    // WM_SETICON: returns the icon set before.
    HICON SetIcon(WPARAM which, HICON icon);

private:
    struct Queued {
        enum Kind { Command, Posted } kind;
        UINT message;  // the notification for a command
        int id;        // the control for a command
        HWND target;   // for a posted message
        WPARAM wParam;
        LPARAM lParam;
    };

    void Build(const DialogTemplate& tmpl);
    Fl_Widget* MakeControl(const ControlTemplate& control, Control& record);
    void DeliverPosted(const Queued& item);
    void RestoreTextFromProgram(Control& control, const std::string& text);
    static void OnBufferModified(int pos, int nInserted, int nDeleted, int nRestyled,
                                 const char* deletedText, void* arg);

    DialogEvents& m_events;
    X11Dialog* m_pOwner;
    std::unique_ptr<DialogWindow> m_pWindow;
    std::vector<std::unique_ptr<Control>> m_controls;
    std::vector<std::unique_ptr<Fl_Text_Buffer>> m_buffers;
    std::deque<Queued> m_queue;
    std::string m_strCaption;
    int m_nBaseX = 6;
    int m_nBaseY = 13;
    int m_nFontSize = 12;
    bool m_bDrawn = false;
    bool m_bPaintDue = false;
    bool m_bProgramSetsText = false;  // an edit's text is being set by the program: no EN_CHANGE
    bool m_bEnded = false;
    bool m_bWindowDestroyed = false;
    intptr_t m_nResult = 0;
    HICON m_hBigIcon = nullptr;
    HICON m_hSmallIcon = nullptr;

    friend class DialogWindow;
};

// A text as FLTK wants it: Windows ends its lines with CR LF, FLTK with LF alone.
std::string ToLf(const char* text);

}  // namespace vt
