// Living with the window manager (what it does and lacks: x11_window_manager.h).
#include "platform/x11/x11_window_manager.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>

#include <string_view>
#include <vector>

#include "platform/common/window_answers.h"

namespace vt {

namespace {

// A window's property of `type`, as the server holds it (8-bit items: the bytes; 32-bit items:
// longs), at most `longs` 32-bit units of it; empty when it is not set or of another type.
struct Property {
    int format = 0;
    // Counts items of the given format, not bytes. It is zero when the property is missing or has
    // another type, though format may still hold the other type's value then.
    unsigned long count = 0;
    std::vector<unsigned char> bytes;
};

Property ReadProperty(Display* display, Window window, Atom name, Atom type, long longs) {
    Property out;
    Atom actual = None;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, name, 0, longs, False, type, &actual, &out.format, &out.count, &after,
                           &data) == Success &&
        data) {
        if (actual == type) {
            // Xlib hands 32-bit items over as C longs, whatever the size of a long: where it has 8
            // bytes, one window id fills 8 bytes here, not 4.
            const size_t unit = out.format == 8 ? 1 : out.format == 16 ? sizeof(short) : sizeof(long);
            out.bytes.assign(data, data + out.count * unit);
        } else {
            out.count = 0;
        }
        XFree(data);
    }
    return out;
}

// Tries WM_NAME first. XFetchName takes only a property of type STRING, so a window that sets its
// name in another type can still match through _NET_WM_NAME.
bool WindowHasName(Display* display, Window window, const char* title) {
    bool found = false;
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        found = SameWindowName(name, title);
        XFree(name);
    }
    if (found) return true;
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    // The limit is in 32-bit units: 1024 of them read at most 4096 bytes, and a longer name is
    // compared by that part alone.
    const Property netName = ReadProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), utf8, 1024);
    found = netName.format == 8 && !netName.bytes.empty() &&
            SameWindowName(std::string_view(reinterpret_cast<const char*>(netName.bytes.data()), netName.count), title);
    return found;
}

// Lists the direct children in stacking order, the lowest first; empty when there are none or the
// query fails.
std::vector<Window> ChildrenOf(Display* display, Window window) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> out;
    if (XQueryTree(display, window, &root, &parent, &children, &count) && children) {
        out.assign(children, children + count);
        XFree(children);
    }
    return out;
}

}  // namespace

bool WindowManagerRunning(Display* display) {
    const Property check = ReadProperty(display, DefaultRootWindow(display),
                                        XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False), XA_WINDOW, 1);
    return check.count == 1;
}

void TakeKeyboardFocus(Display* display, Window window) {
    if (!window || WindowManagerRunning(display)) return;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return;
    // If the window later goes away, the focus reverts to the pointer root, so keys go to the
    // window under the pointer again.
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
}

void RequestWmState(Display* display, Window window, bool add, const char* first,
                    const char* second) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = add ? 1 : 0;  // _NET_WM_STATE_ADD / _REMOVE
    // Both states travel in one message, so the manager gets them as a single change.
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(display, first, False));
    event.xclient.data.l[2] = static_cast<long>(XInternAtom(display, second, False));
    event.xclient.data.l[3] = 1;  // from a normal application
    // The event goes to the root window with these masks because the manager selects them there;
    // sent to the window itself, it would not reach the manager. It waits in Xlib's buffer until
    // the next flush.
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

Window FindNamedWindow(Display* display, const char* title) {
    // Top-level windows; under a reparenting window manager they sit one level down, in
    // the manager's frames.
    for (Window top : ChildrenOf(display, DefaultRootWindow(display))) {
        // The window itself is tested before its children, which finds windows that have no frame.
        // With several matches the lowest in the stacking order wins.
        if (WindowHasName(display, top, title)) return top;
        for (Window client : ChildrenOf(display, top))
            if (WindowHasName(display, client, title)) return client;
    }
    return 0;
}

Cursor MakeInvisibleCursor(Display* display, Window window) {
    static const char empty[1] = {0};
    Pixmap pixmap = XCreateBitmapFromData(display, window, empty, 1, 1);
    if (!pixmap) return None;
    XColor black{};
    // The same zero bitmap serves as shape and mask. A mask bit of 0 leaves the pixel undrawn, so
    // the black is never seen.
    Cursor cursor = XCreatePixmapCursor(display, pixmap, pixmap, &black, &black, 0, 0);
    // The server keeps what the cursor needs, so the pixmap can go at once; the cursor itself is
    // the caller's to free.
    XFreePixmap(display, pixmap);
    return cursor;
}

bool CoversScreen(Display* display, int x, int y, int cx, int cy) {
    Screen* screen = DefaultScreenOfDisplay(display);
    // A larger rectangle counts too: on a screen 1920 wide, x = -10 with cx = 1930 just reaches
    // the right edge, while x = 0 with cx = 1919 misses it.
    return x <= 0 && y <= 0 && x + cx >= WidthOfScreen(screen) && y + cy >= HeightOfScreen(screen);
}

bool SpansMonitors(Display* display) {
    int eventBase, errorBase, major = 0, minor = 0;
    // XRRGetMonitors needs version 1.5: a server with 1.4 is answered with false here, before the
    // request is made.
    if (!XRRQueryExtension(display, &eventBase, &errorBase) || !XRRQueryVersion(display, &major, &minor) ||
        (major == 1 && minor < 5))
        return false;
    int count = 0;
    // True asks for active monitors only.
    XRRMonitorInfo* monitors = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
    if (monitors) XRRFreeMonitors(monitors);
    return count > 1;
}

}  // namespace vt
