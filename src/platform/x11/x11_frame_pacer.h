// When each frame may go to the screen so that frames follow the display's refresh: the
// deadline arithmetic alone, on a clock the caller reads, so that it can be checked without
// waiting. The display backend sleeps until the time it is given.
#pragma once

#include <cstdint>

namespace vt {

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

}  // namespace vt
