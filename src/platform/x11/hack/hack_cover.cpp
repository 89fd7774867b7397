// velvettide --full-screen on X (what it handles and lacks: hack_cover.h).
#include "platform/x11/hack/hack_cover.h"

#include <unistd.h>

#include "platform/x11/x11_window_manager.h"

namespace vt::hack {

namespace {

// How long a grab held by another client is waited for before the run gives up.
constexpr int GRAB_TRIES = 50;
// Pauses fall only between tries, so 50 tries wait 49 x 20 ms, about 0.98 s, plus the time the
// requests take.
constexpr useconds_t GRAB_PAUSE_US = 20000;

constexpr long INPUT_EVENTS = KeyPressMask | ButtonPressMask | PointerMotionMask;

}  // namespace

HackCover::HackCover(Display* display) : m_pDisplay(display) {}

// Also cleans up after an Open that failed at the grab: the window is then mapped and one of the
// two grabs may be held.
HackCover::~HackCover() {
    if (!m_window) return;
    XUngrabPointer(m_pDisplay, CurrentTime);
    XUngrabKeyboard(m_pDisplay, CurrentTime);
    // After the end the window no longer exists, and destroying it twice would raise BadWindow.
    if (!m_bEnded) XDestroyWindow(m_pDisplay, m_window);
    if (m_cursor) XFreeCursor(m_pDisplay, m_cursor);
    XSync(m_pDisplay, False);
}

bool HackCover::Open(std::string& error) {
    const int screen = DefaultScreen(m_pDisplay);
    const Window root = RootWindow(m_pDisplay, screen);
    XWindowAttributes rootAttributes{};
    XGetWindowAttributes(m_pDisplay, root, &rootAttributes);
    m_nWidth = rootAttributes.width;
    m_nHeight = rootAttributes.height;

    m_cursor = MakeInvisibleCursor(m_pDisplay, root);

    XSetWindowAttributes attributes{};
    // Keeps the window manager from framing, placing or holding back the window; it gives no focus
    // either, hence the grabs.
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(m_pDisplay, screen);
    attributes.event_mask = StructureNotifyMask | INPUT_EVENTS;
    attributes.cursor = m_cursor;
    m_window = XCreateWindow(m_pDisplay, root, 0, 0, m_nWidth, m_nHeight, 0, CopyFromParent, InputOutput,
                             CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask | CWCursor, &attributes);
    if (!m_window) return error = "cannot make a window over the screen", false;
    XStoreName(m_pDisplay, m_window, "Velvet Tide");
    // The root's size follows the outputs (RandR): the cover follows the root.
    XSelectInput(m_pDisplay, root, StructureNotifyMask);
    // Mapping must precede Grab, since the server refuses a grab on a window that is not viewable.
    XMapRaised(m_pDisplay, m_window);
    XSync(m_pDisplay, False);
    if (!Grab()) return error = "another program holds the keyboard or the pointer", false;
    return true;
}

// Each device is tried on its own: one already grabbed is kept while the other is retried.
bool HackCover::Grab() {
    bool keyboard = false, pointer = false;
    for (int attempt = 0; attempt < GRAB_TRIES && !(keyboard && pointer); ++attempt) {
        if (attempt) usleep(GRAB_PAUSE_US);
        if (!keyboard)
            keyboard = XGrabKeyboard(m_pDisplay, m_window, True, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
        if (!pointer)
            pointer = XGrabPointer(m_pDisplay, m_window, True, ButtonPressMask | PointerMotionMask, GrabModeAsync,
                                   GrabModeAsync, None, m_cursor, CurrentTime) == GrabSuccess;
    }
    return keyboard && pointer;
}

bool HackCover::HandleEvents() {
    // Stops at the event that ends the cover, leaving later ones unread in the queue.
    while (!m_bEnded && XPending(m_pDisplay) > 0) {
        XEvent event;
        XNextEvent(m_pDisplay, &event);
        switch (event.type) {
        case KeyPress:
        case ButtonPress:
        case MotionNotify:
            m_bEnded = true;
            // m_window keeps its value, so the destructor still releases the grabs and the cursor.
            XDestroyWindow(m_pDisplay, m_window);
            break;
        case DestroyNotify:
            if (event.xdestroywindow.window == m_window) m_bEnded = true;
            break;
        case ConfigureNotify:
            // The cover's own ConfigureNotify, which the resize below causes, is passed over. A
            // root going from 1920x1080 to 3840x1080 updates both fields, and the run loop's next
            // Draw sees the new width and makes a new buffer.
            if (event.xconfigure.window == DefaultRootWindow(m_pDisplay) &&
                (event.xconfigure.width != m_nWidth || event.xconfigure.height != m_nHeight)) {
                m_nWidth = event.xconfigure.width;
                m_nHeight = event.xconfigure.height;
                XMoveResizeWindow(m_pDisplay, m_window, 0, 0, m_nWidth, m_nHeight);
            }
            break;
        default:
            break;
        }
    }
    return !m_bEnded;
}

}  // namespace vt::hack
