// Where a run's frames go on the screen. On a plain server the root window, drawn over every
// window, as the screen DC always draws. Under a compositing manager the root's pixels are not
// what the user sees (the manager paints the screen from each window's own picture), so there
// frames go into the window that covers the screen for the run, which the manager shows; the
// copy of the screen and its restore stay on the root, as they always were.
//
//   implements: the covering window followed from the start of a run to its end; a compositor
//               told by the owner of the _NET_WM_CM_S<screen> selection; screen coordinates
//               turned into the window's at each put (its place may change while a manager
//               makes it full screen); a window that went away, or has another depth than the
//               screen, falls back to the root
//   lacks:      a compositor that starts in the middle of a run is noticed at the next run
#pragma once

#include <X11/Xlib.h>

namespace vt {

class X11FrameTarget {
public:
    X11FrameTarget(Display* display, int screen);

    // The window that covers the screen from now on (0: the run is over). Frames go into it
    // only while a compositor runs and the window can take the screen's pixels.
    void Follow(Window window);
    // Whether frames go into the covering window rather than the root.
    bool IntoWindow() const { return m_window != 0; }

    // Where a put at screen coordinates lands: the drawable and the screen position of its
    // top left corner (subtract it from the put's screen coordinates).
    struct Place {
        Drawable drawable;
        int x;
        int y;
    };
    Place Resolve();

private:
    bool CompositorRunning() const;

    Display* m_pDisplay;
    int m_nScreen;
    Window m_root;
    Window m_window = 0;
};

}  // namespace vt
