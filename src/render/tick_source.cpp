/*
 * Gives clock readings from the steady clock or from a script of runs, whose position moves on
 * only in the scripted GetTickCount.
 */
#include "render/tick_source.h"

#include <chrono>
#include <utility>

namespace vt {

uint32_t SteadyTickSource::GetTickCount() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

ScriptedTickSource::ScriptedTickSource(const std::vector<uint32_t>& readings) {
    m_runs.reserve(readings.size());
    for (uint32_t r : readings) m_runs.push_back({r, 1});
}

ScriptedTickSource::ScriptedTickSource(std::vector<Run> runs) : m_runs(std::move(runs)) {}

// ForSetup(100, 2) answers 100, then 100 three times, then 101, and 102 once the script is spent.
ScriptedTickSource ScriptedTickSource::ForSetup(uint32_t tick, uint64_t spins) {
    return ScriptedTickSource(std::vector<Run>{{tick, 1}, {tick, spins + 1}, {tick + 1u, 1}});
}

uint32_t ScriptedTickSource::GetTickCount() {
    ++m_nCalls;
    // A loop, so that runs with a count of 0 are skipped.
    while (m_nRun < m_runs.size() && m_nInRun >= m_runs[m_nRun].count) {
        ++m_nRun;
        m_nInRun = 0;
    }
    if (m_nRun < m_runs.size()) {
        ++m_nInRun;
        m_nLast = m_runs[m_nRun].value;
    } else {
        m_nLast += 1u;
    }
    return m_nLast;
}

}  // namespace vt
