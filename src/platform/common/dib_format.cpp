/*
 * Turns header fields into a DibFormat: the channel masks or palette depth first, then the
 * geometry, whose sanity check decides whether the row count is kept or zeroed.
 */
#include "platform/common/dib_format.h"

namespace vt {

namespace {

constexpr uint32_t COMPRESSION_RGB = 0;        // BI_RGB
constexpr uint32_t COMPRESSION_BITFIELDS = 3;  // BI_BITFIELDS
constexpr int64_t MOST_BYTES = int64_t{1} << 31;

}  // namespace

// Three pixels of 24 bits are 72 bits: (72 + 31) / 32 is 3 words, so 12 bytes.
int64_t DibStride(int64_t width, int bitCount) { return (width * bitCount + 31) / 32 * 4; }

DibFormat DescribeDib(int32_t width, int32_t height, int bitCount, uint32_t compression,
                      const uint32_t masks[3]) {
    DibFormat f;
    if (compression == COMPRESSION_BITFIELDS && (bitCount == 16 || bitCount == 32)) {
        f.layout = {masks[0], masks[1], masks[2], bitCount / 8};
    } else if (compression == COMPRESSION_RGB) {
        switch (bitCount) {
        case 4:
        case 8: f.paletteBits = bitCount; break;
        case 16: f.layout = LAYOUT_555; break;
        case 24: f.layout = LAYOUT_888; break;
        case 32: f.layout = LAYOUT_8888; break;
        default: break;
        }
    }
    // Widened before negating, since the lowest int32_t has no positive counterpart in 32 bits.
    const int64_t rows = height < 0 ? -int64_t{height} : height;
    f.width = width > 0 ? width : 0;
    f.bottomUp = height > 0;
    f.stride = width > 0 && bitCount > 0 ? DibStride(width, bitCount) : 0;
    // Dividing the limit avoids a product that could overflow; rows > 0 comes first, so the
    // divisor is never zero.
    f.sane = width > 0 && rows > 0 && bitCount > 0 && f.stride <= MOST_BYTES / rows;
    f.rows = f.sane ? static_cast<int>(rows) : 0;
    return f;
}

}  // namespace vt
