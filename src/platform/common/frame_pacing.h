// When each frame may go to the screen so that frames follow the display's refresh: the
// deadline arithmetic, and the wait on a clock the caller gives, so that it can be checked
// without waiting. A backend whose puts are paced sleeps on its real clock.
#pragma once

#include <cstdint>

namespace vt {

// A refresh rate no display really has (outside 20..500 Hz, or none) is a mode that doesn't
// say: frames then go at 60 Hz.
constexpr double DEFAULT_REFRESH_HZ = 60.0;
double UsableRefreshHz(double hz);
// The refresh period of a rate, in nanoseconds (of the usable rate).
int64_t RefreshPeriodNs(double hz);

class FramePacer {
public:
    // Frames `periodNs` apart (the refresh period of the mode in force).
    void SetPeriod(int64_t periodNs) { m_nPeriodNs = periodNs > 0 ? periodNs : 1; }
    int64_t Period() const { return m_nPeriodNs; }
    // The next frame starts a fresh rhythm (after a mode switch, or with pacing turned on).
    void Restart() { m_bShownBefore = false; }

    // The time at which a frame that is ready at `now` is to be shown: one period after the
    // frame before it when that is still ahead, else `now` itself (a late frame waits for
    // nothing and the periods count on from it). Records that time as the frame's.
    int64_t ShowTime(int64_t now) {
        int64_t shown = now;
        if (m_bShownBefore && now < m_nLastShownNs + m_nPeriodNs) shown = m_nLastShownNs + m_nPeriodNs;
        m_nLastShownNs = shown;
        m_bShownBefore = true;
        return shown;
    }

private:
    int64_t m_nPeriodNs = 16666667;
    int64_t m_nLastShownNs = 0;
    bool m_bShownBefore = false;
};

// The clock a paced put waits on, in nanoseconds of a monotonic time.
class PaceClock {
public:
    virtual ~PaceClock() = default;
    virtual int64_t NowNs() = 0;
    // Returns no earlier than `deadline`.
    virtual void SleepUntilNs(int64_t deadline) = 0;
};

// Holds a frame that is ready now until its show time.
inline void WaitForShowTime(FramePacer& pacer, PaceClock& clock) {
    const int64_t now = clock.NowNs();
    const int64_t shown = pacer.ShowTime(now);
    if (shown > now) clock.SleepUntilNs(shown);
}

}  // namespace vt
