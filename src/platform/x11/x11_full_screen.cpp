// Full-screen run handling (what it does and lacks: x11_full_screen.h).
#include "platform/x11/x11_full_screen.h"

#include <FL/Fl_Window.H>
#include <unistd.h>

#include "platform/x11/x11_dialogs.h"
#include "platform/x11/x11_frame_target.h"
#include "platform/x11/x11_mode_guardian.h"
#include "platform/x11/x11_session.h"
#include "platform/x11/x11_window_manager.h"

namespace vt {

namespace {

constexpr uint32_t GRAB_RETRY_MS = 250;
constexpr long POINTER_EVENTS = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
constexpr uint32_t COVER_CHECK_MS = 100;
constexpr int WITHDRAW_WAIT_MS = 1000;

// The manager has let go of a withdrawn window: it took the window's WM_STATE away or set it
// to withdrawn, and gave the window back to the root from its frame.
bool LetGo(Display* display, Window window) {
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool withdrawn = true;
    if (XGetWindowProperty(display, window, wmState, 0, 2, False, wmState, &type, &format, &count, &after, &data) ==
            Success && data) {
        withdrawn = format != 32 || count < 1 || reinterpret_cast<long*>(data)[0] == WithdrawnState;
        XFree(data);
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &n)) return false;
    if (children) XFree(children);
    return withdrawn && parent == root;
}


}  // namespace

X11FullScreen::~X11FullScreen() {
    if (m_run.invisibleCursor) XFreeCursor(m_pDisplay, m_run.invisibleCursor);
}

void X11FullScreen::Cover(X11Dialog& dialog, int x, int y, int cx, int cy, uint32_t nowMs) {
    Window window = dialog.Xid();
    if (m_run.overRedirect || (!m_run.wmFullscreen && WindowManagerRunning(m_pDisplay) && SpansMonitors(m_pDisplay))) {
        if (!m_run.overRedirect) CoverAcrossMonitors(window);
    } else if (WindowManagerRunning(m_pDisplay)) {
        // A manager keeps windows out of the area of its panels; full screen is the way past.
        // It also remembers the geometry to return to.
        if (!m_run.wmFullscreen) {
            // FLTK fixes a dialog's size with equal minimum and maximum sizes, which a manager
            // also applies to full screen: lift them for the run.
            XSizeHints hints{};
            long supplied = 0;
            if (XGetWMNormalHints(m_pDisplay, window, &hints, &supplied)) {
                m_run.savedHints = hints;
                m_run.hintsSaved = true;
                hints.flags &= ~(PMinSize | PMaxSize);
                XSetWMNormalHints(m_pDisplay, window, &hints);
            }
            RequestWmState(m_pDisplay, window, true, "_NET_WM_STATE_FULLSCREEN",
                           "_NET_WM_STATE_ABOVE");
        }
        m_run.wmFullscreen = true;
    } else {
        XMoveResizeWindow(m_pDisplay, window, x, y, static_cast<unsigned>(cx),
                          static_cast<unsigned>(cy));
    }
    XRaiseWindow(m_pDisplay, window);
    if (m_pTarget) m_pTarget->Follow(window);
    Grab(dialog, nowMs);
    if (!m_run.active) ForgetRunErrors();  // only the run's own errors end it
    m_run.active = true;
}

// Keys and pointer to the covering window, whatever had them: a key must end the run even if
// another client had the focus. Our own windows (a message box) keep their events
// (owner_events True). A grab can fail while another client holds one; RetryGrab tries again.
void X11FullScreen::Grab(X11Dialog& dialog, uint32_t nowMs) {
    if (m_run.grabbed) return;
    Window window = dialog.Xid();
    m_run.lastGrabTryMs = nowMs;
    bool keyboard = XGrabKeyboard(m_pDisplay, window, True, GrabModeAsync, GrabModeAsync,
                                  CurrentTime) == GrabSuccess;
    bool pointer = XGrabPointer(m_pDisplay, window, True, POINTER_EVENTS, GrabModeAsync,
                                GrabModeAsync, None,
                                m_run.cursorHidden ? m_run.invisibleCursor : None,
                                CurrentTime) == GrabSuccess;
    if (keyboard != pointer) {  // half a grab would never be tried again: let go of it
        XUngrabKeyboard(m_pDisplay, CurrentTime);
        XUngrabPointer(m_pDisplay, CurrentTime);
    }
    m_run.grabbed = keyboard && pointer;
}

void X11FullScreen::RetryGrab(X11Dialog& dialog, uint32_t nowMs) {
    if (m_run.active && !m_run.grabbed && nowMs - m_run.lastGrabTryMs >= GRAB_RETRY_MS)
        Grab(dialog, nowMs);
}

void X11FullScreen::HoldCover(X11Dialog& dialog, uint32_t nowMs) {
    if (!m_run.active || !m_run.overRedirect || nowMs - m_run.lastCoverCheckMs < COVER_CHECK_MS) return;
    m_run.lastCoverCheckMs = nowMs;
    XWindowAttributes attributes{};
    int width, height;
    if (!XGetWindowAttributes(m_pDisplay, dialog.Xid(), &attributes) || !RootSize(m_pDisplay, width, height)) return;
    if (attributes.map_state == IsViewable && attributes.x == 0 && attributes.y == 0 &&
        attributes.width == width && attributes.height == height)
        return;
    XMoveResizeWindow(m_pDisplay, dialog.Xid(), 0, 0, width, height);
    XMapRaised(m_pDisplay, dialog.Xid());
    XSync(m_pDisplay, False);
    KeepFocus(dialog.Xid());
}

void X11FullScreen::Uncover(X11Dialog& dialog, int x, int y, int cx, int cy) {
    Window window = dialog.Xid();
    if (m_pTarget) m_pTarget->Follow(0);
    XUngrabKeyboard(m_pDisplay, CurrentTime);
    XUngrabPointer(m_pDisplay, CurrentTime);
    m_run.grabbed = false;
    if (m_run.cursorHidden) {
        XUndefineCursor(m_pDisplay, window);
        m_run.cursorHidden = false;
    }
    if (m_run.overRedirect) {
        HandBackToManager(window, x, y, cx, cy);
        DropRunEvents(window, true);
    } else if (m_run.wmFullscreen) {
        // The manager puts the window back where it was before full screen.
        RequestWmState(m_pDisplay, window, false, "_NET_WM_STATE_FULLSCREEN",
                       "_NET_WM_STATE_ABOVE");
        if (m_run.hintsSaved) {
            XSetWMNormalHints(m_pDisplay, window, &m_run.savedHints);
            m_run.hintsSaved = false;
        }
        m_run.wmFullscreen = false;
        // The manager's sizes are real and FLTK must see them; the run's clicks must not.
        XSync(m_pDisplay, False);
        DropRunEvents(window, false);
    } else {
        XMoveResizeWindow(m_pDisplay, window, x, y, static_cast<unsigned>(cx),
                          static_cast<unsigned>(cy));
        XSync(m_pDisplay, False);
        DropRunEvents(window, true);
        // FLTK never saw the window stretched (its loop did not run); make sure its idea of
        // the geometry is the one the window has now.
        Fl_Window& fl = dialog.Window();
        if (fl.x() != x || fl.y() != y || fl.w() != cx || fl.h() != cy) fl.resize(x, y, cx, cy);
    }
    m_run.active = false;
}

// A manager's full screen fills one monitor. A window it does not manage (override-redirect)
// goes where it is put, above the managed ones, so it can cover them all. The root's size
// rather than the run's oversized rectangle: a compositor keeps a picture of each window's
// whole area. ICCCM lets a window be taken back only by withdrawing and mapping it again.
void X11FullScreen::CoverAcrossMonitors(Window window) {
    int width, height;
    if (!RootSize(m_pDisplay, width, height)) return;
    XWithdrawWindow(m_pDisplay, window, DefaultScreen(m_pDisplay));
    XSync(m_pDisplay, False);
    // Mapped again before the manager is done with it, the window would be unmapped by the
    // manager's own clean-up (openbox does): wait for it, but not forever.
    for (int waited = 0; waited < WITHDRAW_WAIT_MS && !LetGo(m_pDisplay, window); waited += 5) usleep(5000);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    XChangeWindowAttributes(m_pDisplay, window, CWOverrideRedirect, &attributes);
    XMoveResizeWindow(m_pDisplay, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XMapRaised(m_pDisplay, window);
    XSync(m_pDisplay, False);
    // No manager gives a window it does not manage the focus, and keys go to the focus even
    // under our grab (its owner_events lets our own windows keep theirs).
    KeepFocus(window);
    m_run.overRedirect = true;
}

void X11FullScreen::KeepFocus(Window window) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(m_pDisplay, window, &attributes) && attributes.map_state == IsViewable)
        XSetInputFocus(m_pDisplay, window, RevertToPointerRoot, CurrentTime);
}

void X11FullScreen::HandBackToManager(Window window, int x, int y, int cx, int cy) {
    XUnmapWindow(m_pDisplay, window);
    XSync(m_pDisplay, False);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = False;
    XChangeWindowAttributes(m_pDisplay, window, CWOverrideRedirect, &attributes);
    XMoveResizeWindow(m_pDisplay, window, x, y, static_cast<unsigned>(cx), static_cast<unsigned>(cy));
    XMapWindow(m_pDisplay, window);
    XSync(m_pDisplay, False);
    m_run.overRedirect = false;
}

// What the run left in the queue for the window and must not reach FLTK: the sizes it went
// through (FLTK would re-allocate its back buffer at screen size) and the clicks and moves
// over the full-screen window (they would land on whatever control is at that place now).
void X11FullScreen::DropRunEvents(Window window, bool sizesToo) {
    XEvent event;
    for (int type : {ButtonPress, ButtonRelease, MotionNotify})
        while (XCheckTypedWindowEvent(m_pDisplay, window, type, &event)) {
        }
    if (sizesToo)
        while (XCheckTypedWindowEvent(m_pDisplay, window, ConfigureNotify, &event)) {
        }
}

void X11FullScreen::ApplyCursor(X11Dialog& dialog) {
    Window window = dialog.Xid();
    if (!window) return;
    if (m_run.cursorHidden) {
        if (!m_run.invisibleCursor) m_run.invisibleCursor = MakeInvisibleCursor(m_pDisplay, window);
        XDefineCursor(m_pDisplay, window, m_run.invisibleCursor);
        if (m_run.grabbed)
            XChangeActivePointerGrab(m_pDisplay, POINTER_EVENTS, m_run.invisibleCursor, CurrentTime);
    } else {
        XUndefineCursor(m_pDisplay, window);
    }
    XFlush(m_pDisplay);
}

bool X11FullScreen::SetCursorHidden(bool hidden, X11Dialog* dialog) {
    const bool was = m_run.cursorHidden;
    m_run.cursorHidden = hidden;
    if (dialog) ApplyCursor(*dialog);
    return was;
}

void X11FullScreen::ShowPointerForBox() {
    if (m_run.active && m_run.grabbed)
        XChangeActivePointerGrab(m_pDisplay, POINTER_EVENTS, None, CurrentTime);
}

void X11FullScreen::HidePointerAfterBox(X11Dialog& dialog) {
    if (m_run.active && m_run.grabbed) ApplyCursor(dialog);
}

}  // namespace vt
