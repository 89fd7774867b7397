// Full-screen run handling: the dialog stretched over the whole screen above everything,
// holding keyboard and pointer, with the pointer hidden; and all of it given back after.
//
//   implements: with an EWMH window manager, _NET_WM_STATE full screen and above (the
//               dialog's fixed size lifted for the run and put back after); without one, the
//               window moved over the screen and raised; keyboard and pointer grabbed on the
//               window (our own windows keep their events), tried again now and then while
//               another client holds a grab, and never held by halves; an invisible cursor on
//               the window and the grab; the run's clicks, moves and sizes kept from FLTK
//               afterwards; FLTK told the geometry it missed; the X errors seen before the
//               run forgotten when it starts (those during it end it, x11_session); the
//               covering window handed to the display side, which draws the run's frames
//               into it while a compositor runs (x11_frame_target); a screen that spans
//               several monitors under a manager (whose full screen fills one: sway's
//               Xwayland) covered by the window taken from the manager for the run
//               (override-redirect, the root's size) and handed back after
//   lacks:      a real "topmost" level (X has none: the window is raised once, or the manager
//               asked); covering more than the default screen; a manager that ignores the
//               full-screen request leaves its panels above the run; over several
//               monitors, the manager places the window it is given back as it likes (it
//               is asked for the old place)
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>

namespace vt {

class X11Dialog;
class X11FrameTarget;

// Everything a run changes on its way, in one place: one run at a time, on the dialog that
// covers the screen. The cursor's state lives here too, since it is the run that hides it.
struct X11RunState {
    bool active = false;        // a dialog covers the screen: a run owns the display
    bool wmFullscreen = false;  // the window manager was asked for full screen
    bool overRedirect = false;  // over several monitors: the window taken from the manager
    uint32_t lastCoverCheckMs = 0;
    bool grabbed = false;       // keyboard and pointer are grabbed on the covering window
    bool cursorHidden = false;  // SetCursor(NULL) is in force
    Cursor invisibleCursor = 0;
    uint32_t lastGrabTryMs = 0;
    bool hintsSaved = false;    // the dialog's own size hints, while full screen
    XSizeHints savedHints{};
};

class X11FullScreen {
public:
    explicit X11FullScreen(Display* display) : m_pDisplay(display) {}
    ~X11FullScreen();
    X11FullScreen(const X11FullScreen&) = delete;
    X11FullScreen& operator=(const X11FullScreen&) = delete;

    const X11RunState& Run() const { return m_run; }
    // Where the display side puts frames: told the covering window for each run (nullptr:
    // frames stay on the root).
    void FollowWith(X11FrameTarget* target) { m_pTarget = target; }

    // The dialog over the whole screen (x, y, cx, cy, as SetWindowPos was asked), above
    // everything, holding keyboard and pointer: a run starts.
    void Cover(X11Dialog& dialog, int x, int y, int cx, int cy, uint32_t nowMs);
    // Back to an ordinary window at the given place: grabs, hidden pointer and full screen
    // undone; the run ends.
    void Uncover(X11Dialog& dialog, int x, int y, int cx, int cy);
    // During a run whose grab failed: tries again once a quarter of a second has passed.
    void RetryGrab(X11Dialog& dialog, uint32_t nowMs);
    // During a run over several monitors: a window manager may still carry out a request of
    // the window's managed days after it was taken (sway moves it back to where it was, a
    // manager may unmap it); now and then the window is put back over the whole screen.
    void HoldCover(X11Dialog& dialog, uint32_t nowMs);
    // SetCursor: the pointer hidden (or shown) over `dialog` (may be nullptr) and the grab.
    // Returns whether it was hidden before.
    bool SetCursorHidden(bool hidden, X11Dialog* dialog);
    // A message box during a run must be seen and clicked: the pointer shown while it is
    // open, hidden again after.
    void ShowPointerForBox();
    void HidePointerAfterBox(X11Dialog& dialog);

private:
    void Grab(X11Dialog& dialog, uint32_t nowMs);
    void CoverAcrossMonitors(Window window);
    void KeepFocus(Window window);
    void HandBackToManager(Window window, int x, int y, int cx, int cy);
    void ApplyCursor(X11Dialog& dialog);
    void DropRunEvents(Window window, bool sizesToo);

    Display* m_pDisplay;
    X11FrameTarget* m_pTarget = nullptr;
    X11RunState m_run;
};

}  // namespace vt
