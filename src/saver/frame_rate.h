// What the full-screen run and the display mode share about their frames: the depth the
// renderer draws in for a screen, and the frame-rate text, its wording and the second of the
// run it shows in. One place, so that the two programs cannot drift apart.
#pragma once

#include <cstdint>
#include <string>

namespace vt {

// The renderer draws 15, 16 and 32 bits; a 24-bit screen gets 32-bit frames and an 8-bit one
// 15-bit frames, converted on the way to the screen. Any other depth goes through unchanged
// (the renderer then draws nothing).
int32_t BufferDepthFor(int32_t screenBits);

// The frame rate shows between five and six seconds into the run (milliseconds since its
// first frame, both ends excluded).
bool InFrameRateSecond(int64_t elapsedMs);

// The text shown for a rate of `framesPerSecond`: "%4.2f FPS".
std::string FrameRateText(double framesPerSecond);

}  // namespace vt
