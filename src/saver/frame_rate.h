// What the full-screen run and the display mode share about their frames: the depth the
// renderer draws in for a screen, and the frame-rate text, its wording, the second of the run
// it shows in and, for the display mode's two ways of drawing (X and Wayland), when it is
// shown. One place, so that the programs cannot drift apart.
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

// The display mode's frame-rate text: counted from the first frame, the figure of the first
// frame inside the sixth second shown until the seventh; with `always` (-fps), the figure of
// each second, all along. Given the time of each frame, it says what to show then; the caller
// draws it (X in the server's font, Wayland in a face of its own). Where the frames were
// drawn on the renderer's worker threads (one core could not hold the refresh), the figure
// says so: "59.99 FPS on 4 threads".
class FrameRateLabel {
public:
    explicit FrameRateLabel(bool always) : m_bAlways(always) {}
    // The text to show with a frame shown at `nowNs` (empty: none), drawn on `threads`.
    const std::string& OnFrame(int64_t nowNs, int32_t threads = 1);

private:
    bool m_bAlways;
    int64_t m_nStartNs = 0;
    int64_t m_nRateSinceNs = 0;
    int32_t m_nFrames = 0;
    int32_t m_nRateFrames = 0;
    std::string m_strRate;
    std::string m_strNone;
};

}  // namespace vt
