// What the X11 backend's tests share: bitmap headers and pictures as the frame buffers make
// them, and one private Xvfb per screen kind for the life of the test program.
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "platform/win_types.h"
#include "support/dib_header.h"
#include "xvfb_server.h"

namespace vt::x11test {

using test::Header;

inline int DibStride(int width, int depth) { return (width * ((depth + 3) & 0x3C) / 8 + 3) & ~3; }

// A picture of width x height pixels of `depth`, rows at the DIB stride, in a block of exactly
// that size, so that a read past it is caught by the address sanitizer.
inline std::vector<uint8_t> Picture(int width, int height, int depth, const std::vector<uint32_t>& pixels) {
    const int bytes = depth == 32 ? 4 : 2;
    std::vector<uint8_t> block(static_cast<size_t>(DibStride(width, depth)) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::memcpy(block.data() + y * DibStride(width, depth) + x * bytes,
                        &pixels[static_cast<size_t>(y) * width + x], bytes);
    return block;
}

inline uint32_t PixelAt(const void* bits, int stride, int x, int y, int bytes) {
    uint32_t v = 0;
    std::memcpy(&v, static_cast<const uint8_t*>(bits) + y * stride + x * bytes, bytes);
    return v;
}

constexpr int SCREEN_W = 320;
constexpr int SCREEN_H = 200;

inline XvfbServer& ServerFor(int depth, int width = SCREEN_W, int height = SCREEN_H) {
    static std::map<std::tuple<int, int, int>, std::unique_ptr<XvfbServer>> servers;
    auto& server = servers[{depth, width, height}];
    if (!server) server = std::make_unique<XvfbServer>(width, height, depth);
    return *server;
}

}  // namespace vt::x11test
