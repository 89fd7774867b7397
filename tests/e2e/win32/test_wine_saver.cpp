// Velvet Tide.scr under Wine on screens of depth 16 and 24: "/p" ends at once, "/s" covers the
// screen with moving plasma in the screen's format and ends on a 1-pixel pointer move or a
// key with the screen given back pixel for pixel, and with "Don't resize screen" off switches
// the X screen to 640x480 for the run and back. (The frame rate: test_wine_frame_rate.cpp.)
#include "wine_fixture.h"

#include <algorithm>

namespace vt::e2e {
namespace {

namespace fs = std::filesystem;

std::string DepthName(const ::testing::TestParamInfo<int>& info) { return "Depth" + std::to_string(info.param); }

bool FitsTheVisual(const ScreenPicture& picture) {
    const uint32_t used = static_cast<uint32_t>(picture.red.mask | picture.green.mask | picture.blue.mask);
    return std::none_of(picture.raw.begin(), picture.raw.end(), [&](uint32_t p) { return (p & ~used) != 0; });
}

// A 16-bit frame is drawn in pairs of equal pixels (from pixel 0 on even rows, 1 on odd ones).
double ShareOfEqualPairs(const ScreenPicture& picture) {
    long pairs = 0, equal = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = (y & 1); x + 1 < picture.width - 1; x += 2, ++pairs)
            equal += picture.RawAt(x, y) == picture.RawAt(x + 1, y);
    return static_cast<double>(equal) / static_cast<double>(pairs);
}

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
    EXPECT_TRUE(FitsTheVisual(*plasma));
    // Wine shows a 16-bit X screen as a 16-bit Windows one, so the frame is 5-6-5 and drawn in
    // pairs; a 24-bit screen gets a 32-bit frame, whose pixels go out one by one.
    if (GetParam() == 16) {
        EXPECT_GT(ShareOfEqualPairs(*plasma), 0.97);
    }
    ASSERT_NO_FATAL_FAILURE(MovePointerBy(1, 0));
    EXPECT_EQ(ExpectExit(program, "a pointer move"), 0);
}

TEST_P(WineSaver, APointerMoveEndsItAndTheScreenComesBack) {
    const ScreenPicture desktop = Grab();
    Process program;
    ASSERT_TRUE(StartSaver(program, desktop));
    ASSERT_NO_FATAL_FAILURE(MovePointerBy(1, 0));
    EXPECT_EQ(ExpectExit(program, "a 1-pixel pointer move"), 0);
    EXPECT_TRUE(WaitForPicture([&](const ScreenPicture& p) { return p == desktop; }))
        << "the desktop did not come back as it was";
}

TEST_P(WineSaver, AKeyEndsItAndTheScreenComesBack) {
    const ScreenPicture desktop = Grab();
    Process program;
    ASSERT_TRUE(StartSaver(program, desktop));
    const auto window = FindWindowNamed(Server().Dpy(), kDialogCaption);
    ASSERT_TRUE(window) << "the saver's window has not the dialog's caption";
    ASSERT_NO_FATAL_FAILURE(PressKeys(*window, {"a"}));
    EXPECT_EQ(ExpectExit(program, "a key press"), 0);
    EXPECT_TRUE(WaitForPicture([&](const ScreenPicture& p) { return p == desktop; }))
        << "the desktop did not come back as it was";
}

INSTANTIATE_TEST_SUITE_P(Screens, WineSaver, ::testing::Values(16, 24), DepthName);

// With "Don't resize screen" off the run asks for 640x480: with the mode helper's modes
// there, Wine switches the X screen and switches it back when the run ends.
TEST_F(WineDesktopTest, TheRunSwitchesTo640x480AndBack) {
    ASSERT_NO_FATAL_FAILURE(StartWine(800, 600, 24));
    ModeHelper modes(Server().Name());
    ASSERT_TRUE(modes.Ready()) << "vt-test-add-modes did not add the modes (" << AddModesPath() << ")";
    SettingsRecord settings = kDefaultSettings;
    settings[8] = 0;  // flags: no "Don't resize screen"
    WriteFile(SettingsFile(), SettingsBytes(settings));
    Process program = StartScr({"/s"});
    EXPECT_TRUE(WaitUntil([&] { return Server().RootSize() == std::make_pair(640, 480); }, kScreenTimeout))
        << "the screen was not switched to 640x480";
    // Moving plasma on the smaller screen (two different pictures: the wallpaper stands still),
    // so the run has taken the pointer's place before it moves.
    std::optional<ScreenPicture> last;
    EXPECT_TRUE(WaitForPicture([&](const ScreenPicture& p) {
        const bool moving = p.width == 640 && last && last->width == 640 && p.raw != last->raw;
        last = p;
        return moving;
    })) << "no moving plasma on the 640x480 screen";
    ASSERT_NO_FATAL_FAILURE(MovePointerBy(1, 0));
    EXPECT_EQ(ExpectExit(program, "a pointer move"), 0);
    EXPECT_TRUE(WaitUntil([&] { return Server().RootSize() == std::make_pair(800, 600); }, kScreenTimeout))
        << "the screen did not come back to 800x600";
}

}  // namespace
}  // namespace vt::e2e
