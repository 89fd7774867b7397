#include "saver/draw_thread_choice.h"

#include <algorithm>

namespace vt {

namespace {

template <size_t N>
int64_t Median(std::array<int64_t, N>& values, int32_t count) {
    const auto middle = values.begin() + count / 2;
    std::nth_element(values.begin(), middle, values.begin() + count);
    return *middle;
}

}  // namespace

DrawThreadChoice::DrawThreadChoice(int64_t periodNs) : m_nPeriodNs(periodNs > 0 ? periodNs : 0) {}

void DrawThreadChoice::OnFrame(int64_t startNs, int64_t endNs) {
    const int64_t spacing = m_nLastStartNs >= 0 ? startNs - m_nLastStartNs : 0;
    m_nLastStartNs = startNs;
    if (spacing > 0 && m_nSpacings < WINDOW) m_spacings[static_cast<size_t>(m_nSpacings++)] = spacing;
    if (m_bSkipNext) {
        m_bSkipNext = false;
        return;
    }
    m_times[static_cast<size_t>(m_nCounted++)] = endNs > startNs ? endNs - startNs : 0;
    if (m_nCounted < m_nWindow) return;
    const int64_t period = m_nPeriodNs ? m_nPeriodNs : m_nSpacings ? Median(m_spacings, m_nSpacings) : 0;
    const bool before = m_bThreaded;
    if (period > 0) Judge(Median(m_times, m_nCounted), period);
    m_nCounted = 0;
    m_nSpacings = 0;
    m_nWindow = WINDOW;
    if (m_bThreaded != before) m_bSkipNext = true;
}

void DrawThreadChoice::Judge(int64_t medianNs, int64_t periodNs) {
    if (!m_bThreaded) {
        // Past a third of the period, what is left does not safely hold the put and a busy
        // moment: the frame needs more than one core.
        if (medianNs * 3 > periodNs) {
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
    if (singleNs * 6 < static_cast<double>(periodNs)) m_bThreaded = false;
}

}  // namespace vt
