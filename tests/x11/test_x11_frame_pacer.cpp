// The deadline arithmetic of frame pacing, on a clock the test holds: no waiting.
#include "platform/x11/x11_frame_pacer.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

constexpr int64_t PERIOD = 16'000'000;  // ns

TEST(FramePacer, HoldsAFastFrameUntilOnePeriodAfterTheLast) {
    FramePacer pacer;
    pacer.SetPeriod(PERIOD);
    EXPECT_EQ(pacer.ShowTime(1'000'000), 1'000'000);  // the first frame waits for nothing
    EXPECT_EQ(pacer.ShowTime(2'000'000), 1'000'000 + PERIOD);
    // Shown times stay on the rhythm however early each frame is ready.
    EXPECT_EQ(pacer.ShowTime(1'000'000 + PERIOD + 1), 1'000'000 + 2 * PERIOD);
}

TEST(FramePacer, ALateFrameGoesAtOnceAndTheRhythmStartsFromIt) {
    FramePacer pacer;
    pacer.SetPeriod(PERIOD);
    pacer.ShowTime(0);
    EXPECT_EQ(pacer.ShowTime(PERIOD), PERIOD);  // exactly one period later: no wait
    EXPECT_EQ(pacer.ShowTime(5 * PERIOD + 7), 5 * PERIOD + 7);
    EXPECT_EQ(pacer.ShowTime(5 * PERIOD + 8), 6 * PERIOD + 7);
}

TEST(FramePacer, RestartForgetsTheLastFrame) {
    FramePacer pacer;
    pacer.SetPeriod(PERIOD);
    pacer.ShowTime(0);
    pacer.Restart();
    EXPECT_EQ(pacer.ShowTime(10), 10);
    pacer.SetPeriod(0);  // a period that can't be is taken as the shortest
    EXPECT_EQ(pacer.Period(), 1);
}

}  // namespace
}  // namespace vt
