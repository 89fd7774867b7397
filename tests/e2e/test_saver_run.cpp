// The full-screen saver ("/s") on screens of depth 15, 16 and 24: what it draws, the frame-rate
// text, and how it ends. The settings are the defaults, which keep the desktop's size.
#include "e2e_fixture.h"
#include "plasma_checks.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <iostream>

namespace vt::e2e {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

std::string DepthName(const ::testing::TestParamInfo<int>& info) { return "Depth" + std::to_string(info.param); }

class SaverRun : public DesktopTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartServer(kWidth, kHeight, GetParam())); }
};

TEST_P(SaverRun, CoversTheScreenInItsFormat) {
    const ScreenPicture desktop = Grab();
    Process program;
    const auto first = StartSaver(program, desktop);
    ASSERT_TRUE(first);
    // A later frame, so that nothing of the start-up is in the picture.
    const auto plasma = WaitForPicture([&](const ScreenPicture& p) { return p.raw != first->raw; });
    ASSERT_TRUE(plasma) << "the plasma does not move";

    EXPECT_GE(ShareDiffering(*plasma, desktop), 0.95) << "the plasma does not cover the screen";
    // Every colour comes from the frame's 1024-entry table, and a calm frame uses only a
    // stretch of it: ask for variety, not for many colours.
    EXPECT_GT(DistinctColours(*plasma), 16u) << "the picture is nearly uniform";
    EXPECT_TRUE(FitsTheVisual(*plasma)) << "pixels carry bits outside the depth-" << GetParam() << " visual";

    EXPECT_EQ(DrawnAtDepthProblems(*plasma, GetParam()), "");

    ASSERT_NO_FATAL_FAILURE(MovePointerBy(1, 0));
    EXPECT_EQ(ExpectExit(program, "a pointer move"), 0);
}


TEST_P(SaverRun, FrameRateFrom5To6Seconds) {
    const ScreenPicture desktop = Grab();
    Process program;
    ASSERT_TRUE(StartSaver(program, desktop));
    // The run began at the latest when its first frame was seen.
    const auto started = Clock::now();
    auto since = [&] { return std::chrono::duration_cast<milliseconds>(Clock::now() - started).count(); };

    // Each grab is judged against the one before; two grabs of the same frame say nothing.
    // The text is drawn after each frame's copy, so a grab may fall between the two: it
    // counts as gone only once it has been missing from several frames for a while.
    std::optional<ScreenPicture> previous;
    long shownAt = -1;
    std::vector<int> text;  // the text's pixels, as positions y * width + x
    long missingSince = -1;
    int missingFrames = 0;
    long goneAt = -1;
    WaitUntil(
        [&] {
            auto picture = Server().Grab();
            if (!picture) return false;
            const long now = since();
            const bool newFrame = previous && previous->raw != picture->raw;
            if (newFrame) {
                const auto whites = FrameRateBandWhites(*picture);
                const bool shown = whites.size() >= kTextPixels && whites == FrameRateBandWhites(*previous);
                if (shown) {
                    if (shownAt < 0) {
                        shownAt = now;
                        text = whites;
                    }
                    missingSince = -1;
                    missingFrames = 0;
                } else if (shownAt >= 0) {
                    if (missingSince < 0) missingSince = now;
                    ++missingFrames;
                    if (missingFrames >= 5 && now - missingSince >= 300) goneAt = missingSince;
                }
            }
            previous = std::move(picture);
            return goneAt >= 0;
        },
        milliseconds{20000}, milliseconds{5});

    std::cout << "frame rate seen from " << shownAt << " ms to " << goneAt << " ms after the plasma\n";
    ASSERT_GE(shownAt, 0) << "no frame-rate text appeared at the bottom left";
    // Generous bounds, seconds wide: the start is seen a little after the run's own start,
    // and a loaded machine (two cores under a sanitizer) grabs the screen late and seldom.
    EXPECT_GE(shownAt, 3500) << "the frame rate appeared well before 5 s";
    EXPECT_LE(shownAt, 10000) << "the frame rate appeared long after 5 s";
    // Written at (10, height - 30) with that point as the top left of the text: the ink
    // starts at x 10 and lies within a line's height below y height - 30.
    int left = kWidth, top = kHeight, bottom = 0;
    for (int position : text) {
        left = std::min(left, position % kWidth);
        top = std::min(top, position / kWidth);
        bottom = std::max(bottom, position / kWidth);
    }
    EXPECT_GE(left, 10) << "the text starts left of x 10";
    EXPECT_LE(left, 14) << "the text starts right of x 10";
    EXPECT_GE(top, kHeight - 30) << "the text starts above y height - 30";
    EXPECT_LE(bottom, kHeight - 10) << "the text reaches below one line under y height - 30";
    ASSERT_GE(goneAt, 0) << "the frame-rate text stayed on the screen";
    EXPECT_GE(goneAt, 4500) << "the frame rate went away well before 6 s";
    EXPECT_LE(goneAt, 11500) << "the frame rate stayed long after 6 s";

    ASSERT_NO_FATAL_FAILURE(MovePointerBy(1, 0));
    EXPECT_EQ(ExpectExit(program, "a pointer move"), 0);
}

// A 1-pixel pointer move or a key press ends the run; the desktop comes back unchanged.
TEST_P(SaverRun, EndsOnAPointerMove) { ExpectRunEndsBy(EndBy::POINTER_MOVE); }

TEST_P(SaverRun, EndsOnAKeyPress) { ExpectRunEndsBy(EndBy::KEY_PRESS); }

// A click is no movement: the run goes on (new frames keep coming) until the pointer moves.
TEST_P(SaverRun, GoesOnAfterAClickWithoutMovement) {
    const ScreenPicture desktop = Grab();
    Process program;
    const auto plasma = StartSaver(program, desktop);
    ASSERT_TRUE(plasma);
    ASSERT_NO_FATAL_FAILURE(Xdotool({"click", "1"}));
    // Several frames drawn after the click, all while the process runs.
    std::optional<ScreenPicture> last = Grab();
    int framesAfterClick = 0;
    WaitUntil(
        [&] {
            auto now = Server().Grab();
            if (now && now->raw != last->raw) {
                ++framesAfterClick;
                last = std::move(now);
            }
            return framesAfterClick >= 10 || !program.Running();
        },
        kScreenTimeout);
    EXPECT_TRUE(program.Running()) << "a click without movement ended the run";
    EXPECT_GE(framesAfterClick, 10) << "the plasma stopped after a click";
    ASSERT_NO_FATAL_FAILURE(MovePointerBy(0, 1));
    EXPECT_EQ(ExpectExit(program, "a pointer move"), 0);
}

INSTANTIATE_TEST_SUITE_P(Screen, SaverRun, ::testing::Values(15, 16, 24), DepthName);

}  // namespace
}  // namespace vt::e2e
