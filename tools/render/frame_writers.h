// The render tool's two picture formats: the buffer's bytes as they lie in memory, and an
// 8-bit RGB PNG converted from the buffer's 15-, 16- or 32-bit pixels.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "display/frame_buffer.h"

namespace vt::render_tool {

// m_nPitch x height bytes from m_pBits, exactly as in memory. False with the reason in
// `error` (strerror of the failed write).
bool WriteRaw(std::FILE* out, const FrameBuffer& fb, std::string& error);

// One row of the buffer as 8-bit R, G, B triples: 5- and 6-bit fields are widened by bit
// replication (0x1F -> 0xFF, 0x10 -> 0x84), so that black and white stay exact.
void RowToRgb(const FrameBuffer& fb, int32_t y, std::vector<uint8_t>& rgb);

// A PNG of the whole buffer (depths 15, 16 and 32). False with the reason in `error`: the
// failed write's strerror, or what the encoder said. libpng itself prints nothing.
bool WritePng(std::FILE* out, const FrameBuffer& fb, std::string& error);

}  // namespace vt::render_tool
