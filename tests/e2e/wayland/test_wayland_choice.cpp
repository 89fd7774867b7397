// Where velvettide draws when both a compositor and an X server are there: natively on the
// compositor $WAYLAND_DISPLAY names, even with $DISPLAY set, unless it was given an X window
// (-window-id, $XSCREENSAVER_WINDOW); on X as before when the compositor cannot be reached.
#include <gtest/gtest.h>
#include <signal.h>

#include "hack_on_sway.h"

namespace vt::e2e {
namespace {

struct Choice {
    const char* name;
    bool waylandReachable;  // $WAYLAND_DISPLAY names sway's socket, else one that is not there
    bool daemonWindow;      // $XSCREENSAVER_WINDOW names the X root
    bool windowId;          // -window-id names the X root (else -root)
    bool drawsOnWayland;
};

class WaylandChoice : public ::testing::TestWithParam<Choice> {};

TEST_P(WaylandChoice, DrawsWhereItShould) {
    const Choice& c = GetParam();
    SwaySession sway({.outputs = {{640, 480}}});
    ASSERT_TRUE(sway.Ok()) << sway.Error();
    XServer x(640, 480, 24);
    ASSERT_TRUE(x.Ok()) << x.Error();
    x.PaintWallpaper();
    const std::optional<ScreenPicture> xBefore = x.Grab(), wlBefore = StillCapture(sway, "HEADLESS-1");
    ASSERT_TRUE(xBefore && wlBefore);
    const std::string root = std::to_string(DefaultRootWindow(x.Dpy()));

    TempHome home;
    Process::Options options;
    auto set = [&](const std::string& name, const std::string& value) {
        std::erase_if(options.environment, [&](const auto& v) { return v.first == name; });
        options.environment.emplace_back(name, value);
    };
    for (const auto& [name, value] : sway.ClientEnvironment()) set(name, value);
    for (const auto& [name, value] : home.Environment(x.Name())) set(name, value);
    if (!c.waylandReachable) set("WAYLAND_DISPLAY", "wayland-none");
    set("XSCREENSAVER_WINDOW", c.daemonWindow ? root : "");
    options.stderrPath = (home.Root() / "stderr").string();
    std::vector<std::string> argv{WaylandHackPath()};
    if (c.windowId)
        argv.insert(argv.end(), {"-window-id", root});
    else
        argv.push_back("-root");
    Process hack(argv, options);

    std::string problems = "no picture";
    if (c.drawsOnWayland) {
        EXPECT_TRUE(sway.WaitForCapture("HEADLESS-1", [&](const ScreenPicture& p) {
            return (problems = PlasmaProblems(p, 640, 480, *wlBefore)).empty();
        })) << problems;
        const std::optional<ScreenPicture> xNow = x.Grab();
        ASSERT_TRUE(xNow);
        EXPECT_TRUE(*xNow == *xBefore) << "drew on X too";
    } else {
        EXPECT_TRUE(WaitUntil([&] {
            const std::optional<ScreenPicture> xNow = x.Grab();
            return xNow && (problems = PlasmaProblems(*xNow, 640, 480, *xBefore)).empty();
        }, kScreenTimeout)) << problems;
        const std::optional<ScreenPicture> wlNow = sway.Capture("HEADLESS-1");
        ASSERT_TRUE(wlNow);
        EXPECT_TRUE(*wlNow == *wlBefore) << "drew on Wayland too";
    }
    hack.Signal(SIGTERM);
    EXPECT_EQ(hack.WaitExit(kExitTimeout), std::optional<int>(0));
}

INSTANTIATE_TEST_SUITE_P(Wayland, WaylandChoice,
                         ::testing::Values(Choice{"DisplayAlsoSet", true, false, false, true},
                                           Choice{"WindowId", true, false, true, false},
                                           Choice{"DaemonWindow", true, true, false, false},
                                           Choice{"Unreachable", false, false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vt::e2e
