#include "render/tick_source.h"

#include <chrono>

namespace vt {

uint32_t SteadyTickSource::GetTickCount() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace vt
