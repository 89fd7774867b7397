// The frame rate of Velvet Tide.scr's run under Wine: white text at the bottom left from 5 to
// 6 s after the run began. Timed against the screen as it is seen, so this program's cases run
// alone (CTest: RUN_SERIAL): a machine busy starting other Wine sessions shows the frames late.
#include "wine_fixture.h"
#include "plasma_checks.h"

#include <iostream>

namespace vt::e2e {
namespace {

class WineFrameRate : public WineDesktopTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartWine(640, 480, GetParam())); }
};

TEST_P(WineFrameRate, FromFiveToSixSeconds) {
    const ScreenPicture desktop = Grab();
    Process program;
    ASSERT_TRUE(StartSaver(program, desktop));
    const auto started = Clock::now();
    auto since = [&] { return std::chrono::duration_cast<milliseconds>(Clock::now() - started).count(); };
    // The text counts as shown when two different frames hold the same white pixels in its
    // band, and as gone once several later frames lack them for a while.
    std::optional<ScreenPicture> previous;
    long shownAt = -1, goneAt = -1, missingSince = -1;
    int missingFrames = 0;
    WaitUntil(
        [&] {
            auto picture = Server().Grab();
            if (!picture) return false;
            const long now = since();
            if (previous && previous->raw != picture->raw) {
                const auto whites = FrameRateBandWhites(*picture);
                if (whites.size() >= kTextPixels && whites == FrameRateBandWhites(*previous)) {
                    if (shownAt < 0) shownAt = now;
                    missingSince = -1;
                    missingFrames = 0;
                } else if (shownAt >= 0) {
                    if (missingSince < 0) missingSince = now;
                    if (++missingFrames >= 5 && now - missingSince >= 300) goneAt = missingSince;
                }
            }
            previous = std::move(picture);
            return goneAt >= 0;
        },
        milliseconds{20000}, milliseconds{5});
    std::cout << "frame rate seen from " << shownAt << " ms to " << goneAt << " ms after the plasma\n";
    ASSERT_GE(shownAt, 0) << "no frame-rate text appeared at the bottom left";
    EXPECT_GE(shownAt, 4500);
    EXPECT_LE(shownAt, 7000);
    EXPECT_GE(goneAt, 5500);
    EXPECT_LE(goneAt, 8500);
    ASSERT_NO_FATAL_FAILURE(MovePointerBy(1, 0));
    EXPECT_EQ(ExpectExit(program, "a pointer move"), 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, WineFrameRate, ::testing::Values(16, 24),
                         [](const ::testing::TestParamInfo<int>& info) { return "Depth" + std::to_string(info.param); });

}  // namespace
}  // namespace vt::e2e
