#include "saver/frame_rate.h"

#include <cstdio>

namespace vt {

int32_t BufferDepthFor(int32_t screenBits) {
    if (screenBits == 24) return 32;
    if (screenBits == 8) return 15;
    return screenBits;
}

bool InFrameRateSecond(int64_t elapsedMs) { return elapsedMs > 5000 && elapsedMs < 6000; }

std::string FrameRateText(double framesPerSecond) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%4.2f FPS", framesPerSecond);
    return buffer;
}

}  // namespace vt
