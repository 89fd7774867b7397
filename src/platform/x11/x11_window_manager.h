// Living with the window manager, or without one: whether an EWMH manager runs, the keyboard
// focus where no manager gives it, the states a manager is asked for, the windows FindWindowA
// looks through, and the pointer shape for "no cursor". Xlib only.
//
//   implements: _NET_SUPPORTING_WM_CHECK; XSetInputFocus on viewable windows only;
//               _NET_WM_STATE add / remove requests (full screen, above, attention); the
//               top-level windows and, under a reparenting manager, the clients in its frames,
//               named by WM_NAME or _NET_WM_NAME (UTF-8), compared as FindWindowA compares
//               (case folded); a transparent 1x1 cursor; whether the screen spans
//               several monitors (XRandR)
//   lacks:      managers that follow only the older ICCCM hints (no full-screen request is
//               made then: the window is moved over the screen instead); names in other
//               encodings than Latin-1 and UTF-8; windows deeper than a manager's frame
#pragma once

#include <X11/Xlib.h>

namespace vt {

// A window manager that follows the EWMH rules is running.
bool WindowManagerRunning(Display* display);

// Gives the window the keyboard when no window manager would: without one, X leaves the
// focus with the pointer. Only once the window is viewable (anything else is an X error);
// window 0 (not shown yet) is left alone.
void TakeKeyboardFocus(Display* display, Window window);

// Asks an EWMH window manager to add or remove two states (_NET_WM_STATE_...) of a window.
void RequestWmState(Display* display, Window window, bool add, const char* first,
                    const char* second);

// A top-level window (or a window manager's client) whose name is `title`, or 0.
Window FindNamedWindow(Display* display, const char* title);

// A transparent 1x1 cursor: X has no "no cursor". 0 when it cannot be made.
Cursor MakeInvisibleCursor(Display* display, Window window);

// The rectangle covers the whole default screen.
bool CoversScreen(Display* display, int x, int y, int cx, int cy);

// The default screen shows on more than one monitor (RandR 1.5's monitors), so that a
// manager's full screen, which fills one of them, would leave the others showing.
bool SpansMonitors(Display* display);

}  // namespace vt
