// The saver under a compositing window manager (openbox with picom): the manager paints the
// screen from each window's own picture, so what is drawn on the root alone may never be seen.
// The run must show moving plasma where the compositor shows it, the covering window's own
// picture must hold the plasma, and afterwards the desktop must be back as it was. On a screen
// that spans two monitors, where the manager's full screen would fill one, the same.
#include "e2e_fixture.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xrandr.h>

#include <vector>
#include <string>

namespace vt::e2e {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// A window named `name` anywhere below `parent` (a manager puts clients inside its frames).
std::optional<Window> FindClient(Display* display, Window parent, const std::string& name) {
    Window root, up;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count)) return std::nullopt;
    std::optional<Window> found;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* title = nullptr;
        if (XFetchName(display, children[i], &title) && title) {
            if (name == title) found = children[i];
            XFree(title);
        }
        if (!found) found = FindClient(display, children[i], name);
    }
    if (children) XFree(children);
    return found;
}

// The child of the root that holds `window`: the window the compositor redirects.
Window TopLevelOf(Display* display, Window window) {
    for (;;) {
        Window root, parent;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count)) return window;
        if (children) XFree(children);
        if (parent == root || parent == 0) return window;
        window = parent;
    }
}

int IgnoreError(Display*, XErrorEvent*) { return 0; }

// The pixels of the picture the compositor keeps of `window`, on a grid; none when it keeps
// no picture of it (a compositor may let a full-screen window draw straight to the screen).
std::optional<std::vector<unsigned long>> WindowPicture(Display* display, Window window) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes)) return std::nullopt;
    XSync(display, False);
    const XErrorHandler previous = XSetErrorHandler(IgnoreError);
    const Pixmap picture = XCompositeNameWindowPixmap(display, window);
    XImage* image = XGetImage(display, picture, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    XFreePixmap(display, picture);
    XSync(display, False);
    XSetErrorHandler(previous);
    if (!image) return std::nullopt;
    std::vector<unsigned long> pixels;
    for (int y = 0; y < attributes.height; y += 7)
        for (int x = 0; x < attributes.width; x += 7) pixels.push_back(XGetPixel(image, x, y));
    XDestroyImage(image);
    return pixels;
}

// The wallpaper as a desktop program publishes it: a pixmap of the root's size, named by the
// root's _XROOTPMAP_ID, which a compositor paints as the background. It lives as long as the
// test's connection.
void PublishWallpaper(Display* display) {
    const Window root = DefaultRootWindow(display);
    const int screen = DefaultScreen(display);
    const Pixmap wallpaper = XCreatePixmap(display, root, kWidth, kHeight, DefaultDepth(display, screen));
    const GC gc = XCreateGC(display, wallpaper, 0, nullptr);
    XCopyArea(display, root, wallpaper, gc, 0, 0, kWidth, kHeight, 0, 0);
    XFreeGC(display, gc);
    for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"}) {
        const Atom property = XInternAtom(display, name, False);
        XChangeProperty(display, root, property, XA_PIXMAP, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&wallpaper), 1);
    }
    XSync(display, False);
}

bool SelectionOwned(Display* display, const char* name) {
    return XGetSelectionOwner(display, XInternAtom(display, name, False)) != None;
}

// The screen's left and right halves as RandR monitors of their own (the server keeps them
// after the test's connection goes).
void SplitIntoTwoMonitors(Display* display) {
    for (int i = 0; i < 2; ++i) {
        XRRMonitorInfo* monitor = XRRAllocateMonitor(display, 0);
        ASSERT_NE(monitor, nullptr);
        monitor->name = XInternAtom(display, i ? "VT-RIGHT" : "VT-LEFT", False);
        monitor->x = i * kWidth / 2;
        monitor->width = kWidth / 2;
        monitor->height = kHeight;
        monitor->mwidth = 80;
        monitor->mheight = 120;
        XRRSetMonitor(display, DefaultRootWindow(display), monitor);
        XRRFreeMonitors(monitor);
    }
    XSync(display, False);
}

struct CompositorCase {
    const char* name;
    const char* backend;
    int monitors;
};

class Compositor : public DesktopTest, public ::testing::WithParamInterface<CompositorCase> {
protected:
    const char* Backend() const { return GetParam().backend; }

    void SetUp() override {
        for (const char* tool : {"openbox", "picom"})
            ASSERT_FALSE(FindOnPath(tool).empty()) << tool << " is not installed (see scripts/install-deps.sh)";
        ASSERT_NO_FATAL_FAILURE(StartServer(kWidth, kHeight, 24));
        if (GetParam().monitors == 2) {
            ASSERT_NO_FATAL_FAILURE(SplitIntoTwoMonitors(Server().Dpy()));
        }
        PublishWallpaper(Server().Dpy());
        m_wallpaper = Grab();
        Process::Options options;
        options.environment = Home().Environment(Server().Name());
        options.stdoutPath = options.stderrPath = (Home().Root() / "openbox.log").string();
        m_manager = Process({FindOnPath("openbox")}, options);
        ASSERT_TRUE(WaitUntil([&] { return SelectionOwned(Server().Dpy(), "WM_S0"); }, kWindowTimeout))
            << "openbox did not start";
        options.stdoutPath = options.stderrPath = (Home().Root() / "picom.log").string();
        m_compositor = Process({FindOnPath("picom"), "--backend", Backend(), "--no-fading-openclose"}, options);
        const bool running = WaitUntil(
            [&] { return SelectionOwned(Server().Dpy(), "_NET_WM_CM_S0") || !m_compositor.Running(); },
            kWindowTimeout);
        ASSERT_TRUE(running) << "picom neither started nor ended";
        if (!m_compositor.Running()) {
            if (std::string(Backend()) == "xrender") FAIL() << "picom's xrender backend did not start";
            GTEST_SKIP() << "picom's " << Backend() << " backend does not start on this server";
        }
    }

    ScreenPicture m_wallpaper;
    Process m_manager;
    Process m_compositor;
};

TEST_P(Compositor, ShowsPlasmaAndGivesTheDesktopBack) {
    // The compositor paints the published wallpaper: the desktop is the wallpaper.
    const ScreenPicture& desktop = m_wallpaper;
    Process program = StartProgram({"/s"});
    ASSERT_TRUE(program.Started());
    const auto plasma = WaitForPicture([&](const ScreenPicture& p) { return ShareDiffering(p, desktop) >= 0.95; });
    ASSERT_TRUE(plasma) << "the compositor never showed plasma over the whole screen";
    EXPECT_GT(DistinctColours(*plasma), 16u);
    const auto moved = WaitForPicture([&](const ScreenPicture& p) { return p.raw != plasma->raw; });
    EXPECT_TRUE(moved) << "the plasma the compositor shows does not move";

    // Where the compositor paints from the covering window's own picture, the moving plasma
    // is in that picture (drawn on the root alone, it would show the still dialog).
    const auto client = FindClient(Server().Dpy(), DefaultRootWindow(Server().Dpy()), kDialogCaption);
    ASSERT_TRUE(client) << "no window named \"" << kDialogCaption << "\"";
    const Window covering = TopLevelOf(Server().Dpy(), *client);
    const auto first = WindowPicture(Server().Dpy(), covering);
    if (first) {
        EXPECT_TRUE(WaitUntil(
            [&] {
                const auto now = WindowPicture(Server().Dpy(), covering);
                return now && *now != *first;
            },
            kScreenTimeout))
            << "the covering window's own picture holds no moving plasma";
    } else {
        std::printf("picom %s keeps no picture of the covering window: it shows it directly\n", Backend());
    }

    ASSERT_NO_FATAL_FAILURE(MovePointerBy(1, 0));
    EXPECT_EQ(ExpectExit(program, "a pointer move"), 0);
    const auto back = WaitForPicture([&](const ScreenPicture& p) { return p == desktop; });
    EXPECT_TRUE(back) << "the desktop did not come back as it was";

}

// xrender2: the xrender backend on a screen of two monitors.
INSTANTIATE_TEST_SUITE_P(Picom, Compositor,
                         ::testing::Values(CompositorCase{"xrender", "xrender", 1}, CompositorCase{"glx", "glx", 1},
                                           CompositorCase{"xrender2", "xrender", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vt::e2e
