// Velvet Tide.scr under Wine on screens of depth 16 and 24: "/p" ends at once, "/s" covers the
// screen with moving plasma in the screen's format and ends on a 1-pixel pointer move or a
// key with the screen given back pixel for pixel, and with "Don't resize screen" off switches
// the X screen to 640x480 for the run and back. (The frame rate: test_wine_frame_rate.cpp.)
// GoogleTest (through the fixture) before Xlib: Xlib's macros would break its headers.
#include "wine_fixture.h"
#include "plasma_checks.h"

#include <algorithm>

namespace vt::e2e {
namespace {


std::string DepthName(const ::testing::TestParamInfo<int>& info) { return "Depth" + std::to_string(info.param); }

class WineSaver : public WineDesktopTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartWine(640, 480, GetParam())); }
};

TEST_P(WineSaver, PreviewEndsAtOnceDrawingNothing) {
    const ScreenPicture desktop = Grab();
    Process program = StartScr({"/p"});
    EXPECT_EQ(ExpectExit(program, "/p"), 0);
    EXPECT_TRUE(Grab() == desktop) << "/p drew on the screen";
}

TEST_P(WineSaver, MovingPlasmaInTheScreensFormat) {
    const ScreenPicture desktop = Grab();
    Process program;
    const auto first = StartSaver(program, desktop);
    ASSERT_TRUE(first);
    const auto plasma = WaitForPicture([&](const ScreenPicture& p) { return p.raw != first->raw; });
    ASSERT_TRUE(plasma) << "the plasma does not move";
    EXPECT_GE(ShareDiffering(*plasma, desktop), 0.95);
    EXPECT_GT(DistinctColours(*plasma), 16u);
    // Wine shows a 16-bit X screen as a 16-bit Windows one whose nearest colours are exact, so
    // the frame is 5-6-5 (pairs of pixels, its own dither); a 24-bit screen gets a 32-bit frame.
    EXPECT_EQ(DrawnAtDepthProblems(*plasma, GetParam()), "");
    ASSERT_NO_FATAL_FAILURE(MovePointerBy(1, 0));
    EXPECT_EQ(ExpectExit(program, "a pointer move"), 0);
}

TEST_P(WineSaver, PointerMoveEndsItScreenComesBack) { ExpectRunEndsBy(EndBy::POINTER_MOVE); }

TEST_P(WineSaver, KeyEndsItScreenComesBack) { ExpectRunEndsBy(EndBy::KEY_PRESS); }

INSTANTIATE_TEST_SUITE_P(Screens, WineSaver, ::testing::Values(16, 24), DepthName);

// With "Don't resize screen" off the run asks for 640x480: with the mode helper's modes
// there, Wine switches the X screen and switches it back when the run ends. A watcher (a
// second process of the program) keeps an eye on the switched run, and a normal end leaves
// none behind. (The settings come from the Windows directory: the user has none.)
TEST_F(WineDesktopTest, TheRunSwitchesTo640x480AndBack) {
    ASSERT_NO_FATAL_FAILURE(StartWine(800, 600, 24));
    ModeHelper modes(Server().Name());
    ASSERT_TRUE(modes.Ready()) << "vt-test-add-modes did not add the modes (" << AddModesPath() << ")";
    SettingsRecord settings = kDefaultSettings;
    settings[8] = 0;  // flags: no "Don't resize screen"
    WriteFile(WindowsSettingsFile(), SettingsBytes(settings));
    Process program = StartScr({"/s"});
    EXPECT_TRUE(WaitUntil([&] { return Server().RootSize() == std::make_pair(640, 480); }, kScreenTimeout))
        << "the screen was not switched to 640x480";
    EXPECT_TRUE(WaitUntil([&] { return ScrProcesses().size() == 2; }, kWindowTimeout))
        << "no watcher beside the switched run";
    // Moving plasma on the smaller screen (two different pictures: the wallpaper stands still),
    // so the run has taken the pointer's place before it moves.
    EXPECT_TRUE(WaitForMovingPlasma(640)) << "no moving plasma on the 640x480 screen";
    ASSERT_NO_FATAL_FAILURE(MovePointerBy(1, 0));
    EXPECT_EQ(ExpectExit(program, "a pointer move"), 0);
    EXPECT_TRUE(WaitUntil([&] { return Server().RootSize() == std::make_pair(800, 600); }, kScreenTimeout))
        << "the screen did not come back to 800x600";
    EXPECT_TRUE(WaitUntil([&] { return ScrProcesses().empty(); }, kExitTimeout)) << "the watcher goes on running";
}

}  // namespace
}  // namespace vt::e2e
