// Where the renderer's set-up reads the clock. The saver hands it the platform's GetTickCount;
// the render tool and the tests hand it a scripted clock so that a replay is exact.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vt {

class TickSource {
public:
    virtual ~TickSource() = default;
    // Milliseconds, unsigned 32-bit, wrapping around.
    virtual uint32_t GetTickCount() = 0;
};

// A monotonic millisecond clock of the process (CLOCK_MONOTONIC), for tools without a
// platform.
class SteadyTickSource final : public TickSource {
public:
    uint32_t GetTickCount() override;
};

// A clock that answers a fixed script of readings, one per call; past the end of the script
// every reading is one more than the one before, so that a wait for the next tick always ends.
// The script is held as runs of equal readings, so that a long wait costs no memory.
class ScriptedTickSource final : public TickSource {
public:
    struct Run {
        uint32_t value;
        uint64_t count;
    };

    explicit ScriptedTickSource(const std::vector<uint32_t>& readings);
    explicit ScriptedTickSource(std::vector<Run> runs);

    // The readings that make PlasmaEngine::Setup discard (tick / 7) & 0xFFF draws by the tick
    // count `tick` and then exactly `spins` draws while it waits for the clock to move: the tick
    // count, then the same reading spins + 1 times (the wait's start and its unchanged polls),
    // then the next millisecond.
    static ScriptedTickSource ForSetup(uint32_t tick, uint64_t spins);

    uint32_t GetTickCount() override;
    // How many readings were taken so far.
    uint64_t Calls() const { return m_nCalls; }

private:
    std::vector<Run> m_runs;
    size_t m_nRun = 0;        // the run being read
    uint64_t m_nInRun = 0;    // readings already taken from it
    uint64_t m_nCalls = 0;
    uint32_t m_nLast = 0;
};

}  // namespace vt
