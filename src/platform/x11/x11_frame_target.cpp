// Where a run's frames go (what it does and lacks: x11_frame_target.h).
#include "platform/x11/x11_frame_target.h"

#include <string>

#include "platform/x11/x11_error_trap.h"

namespace vt {

X11FrameTarget::X11FrameTarget(Display* display, int screen)
    : m_pDisplay(display), m_nScreen(screen), m_root(RootWindow(display, screen)) {}

bool X11FrameTarget::CompositorRunning() const {
    const std::string name = "_NET_WM_CM_S" + std::to_string(m_nScreen);
    const Atom selection = XInternAtom(m_pDisplay, name.c_str(), False);
    return XGetSelectionOwner(m_pDisplay, selection) != None;
}

void X11FrameTarget::Follow(Window window) {
    m_window = 0;
    if (!window || !CompositorRunning()) return;
    XWindowAttributes attributes{};
    bool known;
    {
        X11ErrorTrap trap(m_pDisplay);  // the window may already be gone
        known = XGetWindowAttributes(m_pDisplay, window, &attributes) && !trap.Failed();
    }
    // A frame is put in the screen's depth and visual; a window of another cannot take it.
    if (known && attributes.depth == DefaultDepth(m_pDisplay, m_nScreen) &&
        attributes.visual == DefaultVisual(m_pDisplay, m_nScreen))
        m_window = window;
}

X11FrameTarget::Place X11FrameTarget::Resolve() {
    if (!m_window) return {m_root, 0, 0};
    int x = 0, y = 0;
    Window child = 0;
    bool placed;
    {
        X11ErrorTrap trap(m_pDisplay);
        placed = XTranslateCoordinates(m_pDisplay, m_window, m_root, 0, 0, &x, &y, &child) &&
                 !trap.Failed();
    }
    if (!placed) {
        m_window = 0;  // gone: the run's own checks end it; until then the root shows frames
        return {m_root, 0, 0};
    }
    return {m_window, x, y};
}

}  // namespace vt
