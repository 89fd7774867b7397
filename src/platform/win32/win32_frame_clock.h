// The clock that paced frames wait on under Windows: QueryPerformanceCounter, and a wait that
// sleeps until just before the deadline and then watches the counter for the rest. Sleep alone
// overshoots by up to a scheduler tick, and DwmFlush returns at once when composition is off
// (as under Wine), so neither can pace on its own.
#pragma once

#include <cstdint>

#include "platform/common/frame_pacing.h"

namespace vt {

class Win32FrameClock final : public PaceClock {
public:
    // Asks the system for 1 ms timer resolution while the clock lives, so that the sleep part
    // of a wait ends close to where it was asked to.
    Win32FrameClock();
    ~Win32FrameClock() override;
    Win32FrameClock(const Win32FrameClock&) = delete;
    Win32FrameClock& operator=(const Win32FrameClock&) = delete;

    int64_t NowNs() override;
    void SleepUntilNs(int64_t deadline) override;

private:
    int64_t m_nFrequency;  // counts per second
    bool m_bFineTimer;     // timeBeginPeriod(1) was granted
};

// The refresh period of the display's current mode: dmDisplayFrequency, 60 Hz when the mode
// says 0 or 1 (the hardware's default rate) or something no display runs at.
int64_t CurrentRefreshPeriodNs();

}  // namespace vt
