#include "platform/common/icon_art.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace vt {

namespace {

// Sixteen colours from deep blue through violet and rose to a warm gold: the look of the
// saver's default settings.
constexpr std::array<uint32_t, 16> PALETTE = {
    0x0a0a3c, 0x101c64, 0x18308c, 0x2444b0, 0x3c48c8, 0x5c44cc, 0x7c40c4, 0x9c3cb4,
    0xbc3c9c, 0xd44880, 0xe45c64, 0xf0784c, 0xf89840, 0xfcb444, 0xfcd060, 0xfce88c,
};

}  // namespace

// Overlapping sine waves, as the saver draws them, quantised to the palette; a dark one-pixel
// rim keeps the tile readable on any panel colour.
void DrawIconArt(int size, unsigned char* rgba) {
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            double u = x * 32.0 / size;
            double v = y * 32.0 / size;
            double wave = std::sin(u * 0.31) + std::sin(v * 0.23 + 1.7) +
                          std::sin((u + v) * 0.17 + 0.4) +
                          std::sin(std::sqrt((u - 20) * (u - 20) + (v - 12) * (v - 12)) * 0.35);
            int index = static_cast<int>((wave + 4.0) / 8.0 * 16.0);
            if (index < 0) index = 0;
            if (index > 15) index = 15;
            bool rim = x == 0 || y == 0 || x == size - 1 || y == size - 1;
            uint32_t colour = rim ? PALETTE[0] : PALETTE[static_cast<size_t>(index)];
            unsigned char* p = &rgba[(static_cast<size_t>(y) * size + x) * 4];
            p[0] = static_cast<unsigned char>(colour >> 16);
            p[1] = static_cast<unsigned char>(colour >> 8);
            p[2] = static_cast<unsigned char>(colour);
            p[3] = 0xff;
        }
    }
}

}  // namespace vt
