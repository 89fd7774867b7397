// Where the renderer's set-up reads the clock. The saver hands it the platform's GetTickCount;
// the render tool and the tests hand it a scripted clock so that a replay is exact.
#pragma once

#include <cstdint>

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

}  // namespace vt
