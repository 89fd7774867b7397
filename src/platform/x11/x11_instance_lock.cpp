#include "platform/x11/x11_instance_lock.h"

#include <X11/Xlib.h>

#include <string>

namespace vt {

X11InstanceLock::~X11InstanceLock() {
    if (m_window) XDestroyWindow(m_pDisplay, m_window);
}

bool X11InstanceLock::Claim(const char* name) {
    const int screen = DefaultScreen(m_pDisplay);
    const std::string selectionName = std::string(name ? name : "") + "_S" + std::to_string(screen);
    const Atom selection = XInternAtom(m_pDisplay, selectionName.c_str(), False);
    if (!m_window) {
        // Never mapped: it only holds the selection.
        XSetWindowAttributes attributes{};
        m_window = XCreateWindow(m_pDisplay, RootWindow(m_pDisplay, screen), -1, -1, 1, 1, 0, 0,
                                 InputOnly, CopyFromParent, 0, &attributes);
    }
    // Taking a selection steals it from its owner, so look first; and look and take under one
    // grab, or two copies could both see it free and both take it.
    XGrabServer(m_pDisplay);
    if (XGetSelectionOwner(m_pDisplay, selection) == None)
        XSetSelectionOwner(m_pDisplay, selection, m_window, CurrentTime);
    XUngrabServer(m_pDisplay);
    return XGetSelectionOwner(m_pDisplay, selection) == m_window;
}

}  // namespace vt
