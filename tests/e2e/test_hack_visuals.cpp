// velvettide in windows whose visual is not the screen's default, as a settings program's
// preview pane may be: every TrueColor visual the server offers gets plasma in that window's
// own pixel format, read back from the window itself; a colour-mapped one is refused in one
// line with exit 2.
#include "hack_fixture.h"
#include "plasma_checks.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <map>

namespace vt::e2e {
namespace {

// About the size of xscreensaver-settings' preview pane.
constexpr WindowGeometry kPane{100, 80, 320, 240};

std::string Hex(unsigned long id) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", id);
    return text;
}

// One visual of each kind the test draws in: the default, the first TrueColor one of every
// depth that is not the default, and one DirectColor that is not the default (refused).
std::vector<XVisualInfo> VisualsToTry(Display* display) {
    const int screen = DefaultScreen(display);
    const VisualID defaultId = XVisualIDFromVisual(DefaultVisual(display, screen));
    XVisualInfo query{};
    query.screen = screen;
    int count = 0;
    XVisualInfo* all = XGetVisualInfo(display, VisualScreenMask, &query, &count);
    std::vector<XVisualInfo> out;
    std::map<int, bool> depthTaken;
    bool directTaken = false;
    for (int i = 0; i < count; ++i) {
        const XVisualInfo& v = all[i];
        if (v.visualid == defaultId) {
            out.push_back(v);
        } else if (v.c_class == TrueColor && !depthTaken[v.depth]) {
            depthTaken[v.depth] = true;
            out.push_back(v);
        } else if (v.c_class == DirectColor && !directTaken) {
            directTaken = true;
            out.push_back(v);
        }
    }
    XFree(all);
    return out;
}

Window MakeWindowOf(Display* display, const XVisualInfo& visual, const WindowGeometry& where) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.colormap = XCreateColormap(display, DefaultRootWindow(display), visual.visual, AllocNone);
    attributes.border_pixel = 0;  // a visual other than the parent's needs its own border and map
    attributes.background_pixel = 0;
    const Window window = XCreateWindow(
        display, DefaultRootWindow(display), where.x, where.y, static_cast<unsigned>(where.width),
        static_cast<unsigned>(where.height), 0, visual.depth, InputOutput, visual.visual,
        CWOverrideRedirect | CWColormap | CWBorderPixel | CWBackPixel, &attributes);
    XMapWindow(display, window);
    XSync(display, False);
    return window;
}

// The window's picture with an alpha channel's bits taken off (after checking they are all
// set: an ARGB window's plasma must be opaque).
ScreenPicture WithoutAlpha(ScreenPicture picture, int depth, std::string& problems) {
    if (depth != 32) return picture;
    const uint32_t colour = static_cast<uint32_t>(picture.red.mask | picture.green.mask | picture.blue.mask);
    const auto seeThrough = std::count_if(picture.raw.begin(), picture.raw.end(),
                                          [&](uint32_t p) { return (p & ~colour) != ~colour; });
    if (seeThrough) problems += std::to_string(seeThrough) + " pixels not opaque; ";
    for (uint32_t& p : picture.raw) p &= colour;
    return picture;
}

class HackVisuals : public HackTest, public ::testing::WithParamInterface<int> {};

TEST_P(HackVisuals, PlasmaInEachTrueColorFormat) {
    ASSERT_NO_FATAL_FAILURE(StartServer(640, 480, GetParam()));
    Display* display = Server().Dpy();
    const auto visuals = VisualsToTry(display);
    ASSERT_GE(visuals.size(), 2u) << "the server offers no visual beside its default";
    for (const XVisualInfo& visual : visuals) {
        const bool drawable = visual.c_class == TrueColor;
        SCOPED_TRACE("visual " + Hex(visual.visualid) + " of depth " + std::to_string(visual.depth) +
                     (drawable ? " (TrueColor)" : " (DirectColor)"));
        const Window window = MakeWindowOf(display, visual, kPane);
        const auto blank = GrabWindow(display, window, visual.visual);
        ASSERT_TRUE(blank);
        Process hack = StartHack({"-window-id", Hex(window)});
        if (!drawable) {
            EXPECT_EQ(ExpectExit(hack, "a colour-mapped visual"), 2);
            const std::string errors = HackErrors();
            EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
            EXPECT_NE(errors.find("colour-mapped"), std::string::npos) << errors;
            XDestroyWindow(display, window);
            continue;
        }
        // Two different pictures of plasma: it is drawn and it moves.
        std::optional<ScreenPicture> first, plasma;
        const WindowGeometry whole{0, 0, kPane.width, kPane.height};
        WaitUntil(
            [&] {
                auto now = GrabWindow(display, window, visual.visual);
                if (!now || !PlasmaInside(*now, *blank, whole)) return false;
                if (!first) first = std::move(now);
                else if (now->raw != first->raw) plasma = std::move(now);
                return plasma.has_value();
            },
            kScreenTimeout);
        ASSERT_TRUE(plasma) << "no moving plasma in the window";
        std::string problems;
        const ScreenPicture colours = WithoutAlpha(*plasma, visual.depth, problems);
        EXPECT_EQ(problems, "");
        EXPECT_TRUE(FitsTheVisual(colours)) << "pixels carry bits outside the visual's masks";
        EXPECT_EQ(DrawnAtDepthProblems(colours, visual.depth == 15 || visual.depth == 16 ? visual.depth : 24), "");
        hack.Signal(SIGTERM);
        EXPECT_EQ(ExpectExit(hack, "SIGTERM"), 0);
        EXPECT_EQ(HackErrors(), "");
        XDestroyWindow(display, window);
        XSync(display, False);
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, HackVisuals, ::testing::Values(24, 16, 15),
                         [](const auto& info) { return "Depth" + std::to_string(info.param); });

}  // namespace
}  // namespace vt::e2e
