// The deadline arithmetic of frame pacing, and the wait on a clock the test holds: no waiting.
#include "platform/common/frame_pacing.h"

#include <gtest/gtest.h>

#include <vector>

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

// A clock that moves only when slept on, or by the work a test says a frame takes.
class FakeClock : public PaceClock {
public:
    int64_t NowNs() override { return m_nNow; }
    void SleepUntilNs(int64_t deadline) override {
        sleeps.push_back(deadline);
        if (deadline > m_nNow) m_nNow = deadline;
    }
    void Work(int64_t ns) { m_nNow += ns; }
    std::vector<int64_t> sleeps;

private:
    int64_t m_nNow = 123'456'789;
};

TEST(FramePacing, NFramesTakeAtLeastNMinusOnePeriods) {
    for (int64_t work : {int64_t{0}, PERIOD / 3, PERIOD - 1}) {
        FakeClock clock;
        FramePacer pacer;
        pacer.SetPeriod(PERIOD);
        const int64_t start = clock.NowNs();
        constexpr int FRAMES = 10;
        for (int i = 0; i < FRAMES; ++i) {
            clock.Work(work);
            WaitForShowTime(pacer, clock);
        }
        EXPECT_GE(clock.NowNs() - start, (FRAMES - 1) * PERIOD) << "work " << work;
        EXPECT_EQ(clock.sleeps.size(), size_t{FRAMES - 1}) << "the first frame waits for nothing";
    }
}

TEST(FramePacing, AMachineSlowerThanTheDisplayNeverWaits) {
    FakeClock clock;
    FramePacer pacer;
    pacer.SetPeriod(PERIOD);
    for (int i = 0; i < 5; ++i) {
        clock.Work(PERIOD);
        WaitForShowTime(pacer, clock);
    }
    EXPECT_TRUE(clock.sleeps.empty());
}

TEST(FramePacing, PeriodsComeFromRatesADisplayCanHave) {
    EXPECT_EQ(RefreshPeriodNs(60.0), 16'666'666);
    EXPECT_EQ(RefreshPeriodNs(144.0), 6'944'444);
    EXPECT_EQ(RefreshPeriodNs(25'175'000.0 / (800 * 525)), 16'683'217);  // 59.94 Hz
    for (double unknown : {0.0, -60.0, 19.9, 500.1, 1e9})
        EXPECT_EQ(UsableRefreshHz(unknown), DEFAULT_REFRESH_HZ) << unknown;
    EXPECT_EQ(UsableRefreshHz(20.0), 20.0);
    EXPECT_EQ(UsableRefreshHz(500.0), 500.0);
}

}  // namespace
}  // namespace vt
