// The window velvettide draws into (what it handles and lacks: hack_window.h).
#include "platform/x11/hack/hack_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>

#include "base/quoted_text.h"
#include "platform/x11/x11_error_trap.h"

namespace vt::hack {

namespace {

constexpr int OWN_WIDTH = 800;
constexpr int OWN_HEIGHT = 600;
constexpr const char* TITLE = "Velvet Tide";

// Failed requests, counted by the error trap's standing record. A window destroyed while we
// draw fails our next requests on it: that is how a daemon ends a hack, so nothing is printed.
int FailedRequests() { return StandingErrors().count; }

std::string Hex(unsigned long id) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", id);
    return text;
}

const char* ClassName(int visualClass) {
    switch (visualClass) {
    case StaticGray: return "StaticGray";
    case GrayScale: return "GrayScale";
    case StaticColor: return "StaticColor";
    case PseudoColor: return "PseudoColor";
    case DirectColor: return "DirectColor";
    default: return "TrueColor";
    }
}

}  // namespace

uint32_t WindowIdOf(const char* text) {
    if (!text) return 0;
    return ParseWindowId(text).value_or(0);
}

HackWindow::HackWindow(Display* display) : m_pDisplay(display) { InstallStandingErrorTrap(); }

HackWindow::~HackWindow() {
    if (m_bOwn && m_window && !m_bEnded) XDestroyWindow(m_pDisplay, m_window);
}

bool HackWindow::Open(const HackOptions& options, const char* screensaverWindow,
                      std::string& error) {
    if (!CheckTargets(options, screensaverWindow, error)) return false;
    const uint32_t daemonWindow = WindowIdOf(screensaverWindow);
    if (screensaverWindow && *screensaverWindow && !daemonWindow && options.target != Target::WindowId) {
        error = "XSCREENSAVER_WINDOW is not a window id: " + Quoted(screensaverWindow);
        return false;
    }
    switch (options.target) {
    case Target::WindowId:
        return Adopt(options.windowId, error);
    case Target::Background:  // the desktop's background on X is the root too
    case Target::Root:
        return Adopt(daemonWindow ? daemonWindow : DefaultRootWindow(m_pDisplay), error);
    case Target::FullScreen:  // a window of our own over the screen: hack_cover.h, not this one
        return error = "--full-screen draws in no window of this kind", false;
    case Target::Default:
        break;
    }
    return daemonWindow ? Adopt(daemonWindow, error) : CreateOwn(error);
}

bool HackWindow::Adopt(Window window, std::string& error) {
    XWindowAttributes attributes{};
    XSync(m_pDisplay, False);
    const int failedBefore = FailedRequests();
    const Status ok = XGetWindowAttributes(m_pDisplay, window, &attributes);
    if (!ok || FailedRequests() != failedBefore) {
        error = "there is no window " + Hex(window);
        return false;
    }
    if (attributes.c_class != InputOutput) {
        error = "window " + Hex(window) + " cannot be drawn in (an input-only window)";
        return false;
    }
    // Any TrueColor visual is drawn in its own layout (a settings program's preview pane is
    // often not the screen's default one); the screen's default visual, whatever its class,
    // as the display side knows it. Another colour-mapped visual has cells we do not own.
    if (attributes.visual != DefaultVisualOfScreen(attributes.screen) && attributes.visual->c_class != TrueColor) {
        error = "window " + Hex(window) + " has a colour-mapped visual (" + ClassName(attributes.visual->c_class) +
                "), which cannot be drawn in; only TrueColor visuals can";
        return false;
    }
    // Only StructureNotify: the owner keeps its own input; we learn of resizes and the end.
    XSelectInput(m_pDisplay, window, StructureNotifyMask);
    XSync(m_pDisplay, False);
    if (FailedRequests() != failedBefore) {
        error = "there is no window " + Hex(window);
        return false;
    }
    m_window = window;
    m_pVisual = attributes.visual;
    m_nDepth = attributes.depth;
    m_nWidth = attributes.width;
    m_nHeight = attributes.height;
    return true;
}

bool HackWindow::CreateOwn(std::string& error) {
    const int screen = DefaultScreen(m_pDisplay);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(m_pDisplay, screen);
    attributes.event_mask = StructureNotifyMask | KeyPressMask;
    // No larger than the screen, so that the frame-rate text at the bottom left is seen.
    const int width = std::min(OWN_WIDTH, DisplayWidth(m_pDisplay, screen));
    const int height = std::min(OWN_HEIGHT, DisplayHeight(m_pDisplay, screen));
    m_window = XCreateWindow(m_pDisplay, RootWindow(m_pDisplay, screen), 0, 0, width, height, 0,
                             CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask,
                             &attributes);
    if (!m_window) {
        error = "cannot make a window";
        return false;
    }
    m_bOwn = true;
    XStoreName(m_pDisplay, m_window, TITLE);
    const Atom utf8 = XInternAtom(m_pDisplay, "UTF8_STRING", False);
    XChangeProperty(m_pDisplay, m_window, XInternAtom(m_pDisplay, "_NET_WM_NAME", False), utf8, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(TITLE), 11);
    XClassHint hint{const_cast<char*>("velvettide"), const_cast<char*>("VelvetTide")};
    XSetClassHint(m_pDisplay, m_window, &hint);
    m_wmDelete = XInternAtom(m_pDisplay, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(m_pDisplay, m_window, &m_wmDelete, 1);
    XMapWindow(m_pDisplay, m_window);
    m_pVisual = DefaultVisual(m_pDisplay, screen);
    m_nDepth = DefaultDepth(m_pDisplay, screen);
    m_nWidth = width;
    m_nHeight = height;
    return true;
}

bool HackWindow::HandleEvents() {
    while (!m_bEnded && XPending(m_pDisplay) > 0) {
        XEvent event;
        XNextEvent(m_pDisplay, &event);
        if (event.xany.window != m_window) continue;
        switch (event.type) {
        case ConfigureNotify:
            m_nWidth = event.xconfigure.width;
            m_nHeight = event.xconfigure.height;
            break;
        case DestroyNotify:
            m_bEnded = true;
            break;
        case ClientMessage:
            if (static_cast<Atom>(event.xclient.data.l[0]) == m_wmDelete && m_wmDelete) m_bEnded = true;
            break;
        case KeyPress: {
            const KeySym key = XLookupKeysym(&event.xkey, 0);
            if (key == XK_q || key == XK_Q || key == XK_Escape) m_bEnded = true;
            break;
        }
        default:
            break;
        }
    }
    return !m_bEnded;
}

bool HackWindow::StillThere() {
    XWindowAttributes attributes{};
    const int failedBefore = FailedRequests();
    const bool there = XGetWindowAttributes(m_pDisplay, m_window, &attributes) != 0;
    return there && FailedRequests() == failedBefore;
}

bool HackWindow::RequestFailed() {
    const bool failed = FailedRequests() != 0;
    StandingErrors() = X11ErrorRecord{};
    return failed;
}

}  // namespace vt::hack
