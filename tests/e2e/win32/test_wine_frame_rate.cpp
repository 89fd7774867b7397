// The frame rate of Velvet Tide.scr's run under Wine: white text at the bottom left from 5 to
// 6 s after the run began. Timed against the screen as it is seen, so this program's cases run
// alone (CTest: RUN_SERIAL): a machine busy starting other Wine sessions shows the frames late.
#include "wine_fixture.h"
#include "plasma_checks.h"

#include <algorithm>
#include <iostream>
#include <iterator>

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
    // The text is the white pixels of its band that stay put: found as the whites four
    // different frames in a row share, and taken for the text once nearly all of them stay
    // white over the next 20 frames (the plasma's own whites drift: at 16 bits every colour near
    // white shows as white, and a patch of it may hold still for a few frames). From then on it
    // counts as shown while nearly all of those pixels are white, and as gone once ten later
    // frames over half a second lack them (a busy machine may hold the program between a frame
    // and its text).
    constexpr int kConfirmFrames = 20;
    std::optional<ScreenPicture> previous;
    std::vector<std::pair<long, std::vector<int>>> recent;  // (time, whites) of the last frames
    std::vector<int> candidate;
    long candidateAt = -1;
    int confirmed = 0;
    long shownAt = -1, goneAt = -1, missingSince = -1;
    int missingFrames = 0;
    auto intersect = [](const std::vector<int>& a, const std::vector<int>& b) {
        std::vector<int> both;
        std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(both));
        return both;
    };
    WaitUntil(
        [&] {
            auto picture = Server().Grab();
            if (!picture) return false;
            const long now = since();
            if (previous && previous->raw != picture->raw) {
                const auto whites = FrameRateBandWhites(*picture);
                const bool present =
                    !candidate.empty() && intersect(candidate, whites).size() * 10 >= candidate.size() * 9;
                if (candidate.empty()) {
                    recent.emplace_back(now, whites);
                    if (recent.size() > 4) recent.erase(recent.begin());
                    std::vector<int> steady = recent.front().second;
                    for (const auto& seen : recent) steady = intersect(steady, seen.second);
                    if (recent.size() == 4 && steady.size() >= kTextPixels) {
                        candidate = steady;
                        candidateAt = recent.front().first;
                        confirmed = 0;
                    }
                } else if (shownAt < 0) {
                    if (!present) {
                        candidate.clear();  // a patch of plasma: look again
                        recent.clear();
                    } else if (++confirmed >= kConfirmFrames) {
                        shownAt = candidateAt;
                    }
                } else if (present) {
                    missingSince = -1;
                    missingFrames = 0;
                } else {
                    if (missingSince < 0) missingSince = now;
                    if (++missingFrames >= 10 && now - missingSince >= 500) goneAt = missingSince;
                }
            }
            previous = std::move(picture);
            return goneAt >= 0;
        },
        milliseconds{20000}, milliseconds{5});
    std::cout << "frame rate seen from " << shownAt << " ms to " << goneAt << " ms after the plasma\n";
    ASSERT_GE(shownAt, 0) << "no frame-rate text appeared at the bottom left";
    // Seconds wide, as in the X test of the same (test_saver_run.cpp): a loaded machine grabs
    // the screen late and seldom.
    EXPECT_GE(shownAt, 3500);
    EXPECT_LE(shownAt, 10000);
    EXPECT_GE(goneAt, 4500);
    EXPECT_LE(goneAt, 11500);
    ASSERT_NO_FATAL_FAILURE(MovePointerBy(1, 0));
    EXPECT_EQ(ExpectExit(program, "a pointer move"), 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, WineFrameRate, ::testing::Values(16, 24),
                         [](const ::testing::TestParamInfo<int>& info) { return "Depth" + std::to_string(info.param); });

}  // namespace
}  // namespace vt::e2e
