#include "saver/draw_thread_choice.h"

#include <algorithm>

namespace vt {

namespace {

template <size_t N>
int64_t Quantile(std::array<int64_t, N>& values, int32_t count, int32_t quarters) {
    const auto at = values.begin() + count * quarters / 4;
    std::nth_element(values.begin(), at, values.begin() + count);
    return *at;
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
    const int64_t period = m_nPeriodNs ? m_nPeriodNs : m_nSpacings ? Quantile(m_spacings, m_nSpacings, 2) : 0;
    const bool before = m_bThreaded;
    if (period > 0) Judge(Quantile(m_times, m_nCounted, 1), period);
    m_nCounted = 0;
    m_nSpacings = 0;
    m_nWindow = WINDOW;
    if (m_bThreaded != before) m_bSkipNext = true;
}

void DrawThreadChoice::Judge(int64_t drawNs, int64_t periodNs) {
    if (!m_bThreaded) {
        // Past a third of the period, what is left does not safely hold the put and a busy
        // moment: the frame needs more than one core.
        if (drawNs * 3 > periodNs) {
            m_bThreaded = true;
            m_nSingleNs = drawNs;
            m_dGain = 0.0;
        }
        return;
    }
    // The first window on the threads measures their gain; a gain below one (a machine whose
    // other cores are busy) counts as none, so that the estimate never undercuts what was seen.
    if (m_dGain == 0.0) m_dGain = drawNs > 0 ? std::max(1.0, static_cast<double>(m_nSingleNs) / drawNs) : 1.0;
    const double singleNs = static_cast<double>(drawNs) * m_dGain;
    // Below a quarter, a step short of the third that led here: a time near the line does not
    // go back and forth, and a start that only seemed slow (cold caches, a busy server) is
    // undone.
    if (singleNs * 4 < static_cast<double>(periodNs)) m_bThreaded = false;
}

}  // namespace vt
