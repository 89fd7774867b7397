/*
 * Converts colours by isolating a channel through its mask, rescaling its bit count and shifting
 * it into place. Channel8 and Place8 do this for one channel, and the pixel conversions join three
 * results. The conversions don't check their layout; IsUsableLayout is the separate test for that.
 */
#include "platform/common/pixel_layout.h"

#include <bit>

namespace vt {

namespace {

// In COLORREF byte order, so that NearestColour can use one index for both the mask and the byte.
const uint32_t PixelLayout::*const MASKS[3] = {&PixelLayout::redMask, &PixelLayout::greenMask,
                                               &PixelLayout::blueMask};

bool IsContiguous(uint32_t mask) {
    if (mask == 0) return false;
    const uint32_t low = mask >> MaskShift(mask);
    // A solid run shares no bit with itself plus one: 0b111 & 0b1000 is 0, while 0b101 & 0b110 is
    // not.
    return (low & (low + 1)) == 0;
}

// The channel at `mask` of a pixel, as 8 bits.
uint32_t Channel8(uint32_t pixel, uint32_t mask) {
    return WidenTo8((pixel & mask) >> MaskShift(mask), MaskBits(mask));
}

// An 8-bit channel value placed in `mask`.
uint32_t Place8(uint32_t value, uint32_t mask) {
    // Cuts the value to its low byte, so callers may pass a whole colour merely shifted.
    return (Rescale(value & 0xFF, 8, MaskBits(mask)) << MaskShift(mask)) & mask;
}

}  // namespace

int MaskShift(uint32_t mask) { return mask ? std::countr_zero(mask) : 0; }
int MaskBits(uint32_t mask) { return std::popcount(mask); }

bool IsUsableLayout(const PixelLayout& layout) {
    if (layout.bytesPerPixel < 2 || layout.bytesPerPixel > 4) return false;
    // Needs 64 bits, because four-byte pixels shift by 32.
    const uint64_t room = (uint64_t{1} << (8 * layout.bytesPerPixel)) - 1;
    uint32_t seen = 0;
    for (const auto member : MASKS) {
        const uint32_t mask = layout.*member;
        if (!IsContiguous(mask) || mask > room || (mask & seen)) return false;
        seen |= mask;
    }
    return true;
}

uint32_t Rescale(uint32_t value, int fromBits, int toBits) {
    // An empty mask has 0 bits; without this return the loop below would never advance.
    if (fromBits <= 0 || toBits <= 0) return 0;
    if (toBits <= fromBits) return value >> (fromBits - toBits);
    uint64_t wide = 0;
    int filled = 0;
    // Appends copies until there are enough bits, then drops the surplus: 5-bit 16 becomes 528 in
    // 10 bits, and 528 >> 2 is 132.
    while (filled < toBits) {
        wide = (wide << fromBits) | value;
        filled += fromBits;
    }
    return static_cast<uint32_t>(wide >> (filled - toBits));
}

uint32_t NearestColour(const PixelLayout& layout, uint32_t colour) {
    const bool fiveFiveFive = MaskBits(layout.redMask) == 5 && MaskBits(layout.greenMask) == 5 &&
                              MaskBits(layout.blueMask) == 5;
    uint32_t shown = 0;
    for (int c = 0; c < 3; ++c) {  // COLORREF holds red, green, blue from the low byte up
        const uint32_t value = (colour >> (8 * c)) & 0xFF;
        const int bits = MaskBits(layout.*MASKS[c]);
        // Both divisions must truncate in this order: 132 gives level 16, then 131, where bit
        // replication would give 132.
        const uint32_t level = fiveFiveFive ? value * 31 / 255 * 255 / 31
                                            : WidenTo8(Rescale(value, 8, bits), bits);
        shown |= level << (8 * c);
    }
    return shown;
}

uint32_t PixelOfColour(const PixelLayout& layout, uint32_t colour) {
    return Place8(colour, layout.redMask) | Place8(colour >> 8, layout.greenMask) |
           Place8(colour >> 16, layout.blueMask);
}

uint32_t PixelOfRgb(const PixelLayout& layout, uint32_t rgb) {
    return Place8(rgb >> 16, layout.redMask) | Place8(rgb >> 8, layout.greenMask) |
           Place8(rgb, layout.blueMask);
}

uint32_t RgbOfPixel(const PixelLayout& layout, uint32_t pixel) {
    return Channel8(pixel, layout.redMask) << 16 | Channel8(pixel, layout.greenMask) << 8 |
           Channel8(pixel, layout.blueMask);
}

}  // namespace vt
