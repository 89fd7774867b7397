// The clock the X11 side's paced puts wait on: CLOCK_MONOTONIC, slept on until an absolute
// time, so that a signal's early wake-up waits on for the rest, unless it asked the program
// to quit.
//
//   implements: NowNs and SleepUntilNs on CLOCK_MONOTONIC (clock_nanosleep, TIMER_ABSTIME)
//   lacks:      the display's own vertical blank (core X has none to wait on)
#pragma once

#include "platform/common/frame_pacing.h"

namespace vt {

class MonotonicClock final : public PaceClock {
public:
    int64_t NowNs() override;
    void SleepUntilNs(int64_t deadline) override;
};

}  // namespace vt
