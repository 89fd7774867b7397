#include "saver/draw_thread_choice.h"

#include <algorithm>

namespace vt {

DrawThreadChoice::DrawThreadChoice(int64_t periodNs) : m_nPeriodNs(periodNs > 0 ? periodNs : 1) {}

void DrawThreadChoice::OnFrame(int64_t drawNs) {
    if (m_bSkipNext) {
        m_bSkipNext = false;
        return;
    }
    m_times[static_cast<size_t>(m_nCounted++)] = drawNs < 0 ? 0 : drawNs;
    if (m_nCounted < m_nWindow) return;
    const auto middle = m_times.begin() + m_nCounted / 2;
    std::nth_element(m_times.begin(), middle, m_times.begin() + m_nCounted);
    const bool before = m_bThreaded;
    Judge(*middle);
    m_nCounted = 0;
    m_nWindow = WINDOW;
    if (m_bThreaded != before) m_bSkipNext = true;
}

void DrawThreadChoice::Judge(int64_t medianNs) {
    if (!m_bThreaded) {
        // Past a third of the period, what is left does not safely hold the put and a busy
        // moment: the frame needs more than one core.
        if (medianNs * 3 > m_nPeriodNs) {
            m_bThreaded = true;
            m_nSingleNs = medianNs;
            m_dGain = 0.0;
        }
        return;
    }
    // The first window on the threads measures their gain; a gain below one (a machine whose
    // other cores are busy) counts as none, so that the estimate never undercuts what was seen.
    if (m_dGain == 0.0)
        m_dGain = medianNs > 0 ? std::max(1.0, static_cast<double>(m_nSingleNs) / medianNs) : 1.0;
    const double singleNs = static_cast<double>(medianNs) * m_dGain;
    // Half the threshold that led here, so that a time near it does not go back and forth.
    if (singleNs * 6 < static_cast<double>(m_nPeriodNs)) m_bThreaded = false;
}

}  // namespace vt
