// An animated WebP made of the frames the tool draws, through libwebp's animation encoder.
// Frame j (from 0) starts at j * 1000 / fps milliseconds, rounded, so that a rate such as 60
// per second whose frames cannot all last the same whole number of milliseconds still plays
// at exactly that rate on average (17, 17, 16, 17, 17, 16, ... ms).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "display/frame_buffer.h"

struct WebPAnimEncoder;

namespace vt::render_tool {

class WebpAnimation {
public:
    // Pictures of width x height at `fps` frames per second, lossless or lossy; it loops.
    WebpAnimation(int32_t width, int32_t height, double fps, bool lossless);
    ~WebpAnimation();
    WebpAnimation(const WebpAnimation&) = delete;
    WebpAnimation& operator=(const WebpAnimation&) = delete;

    // The next frame, converted as the PNG converts it (fields widened by bit replication).
    // False with what the encoder said in `error`.
    bool Add(const FrameBuffer& fb, std::string& error);
    // Ends the animation and writes it; false with the reason.
    bool Write(std::FILE* out, std::string& error);

    // When frame `index` (from 0) starts, in milliseconds.
    static int StartMs(uint32_t index, double fps);

private:
    WebPAnimEncoder* m_pEncoder = nullptr;
    int32_t m_nWidth, m_nHeight;
    double m_fps;
    bool m_bLossless;
    uint32_t m_nFrames = 0;
    std::vector<uint8_t> m_rgb;
};

}  // namespace vt::render_tool
