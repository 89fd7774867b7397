// Pixels described by their channel masks and size, and the arithmetic every backend does on
// them: bit replication, the colour a screen of a layout shows, the pixel of a colour.
// Plain integers only (COLORREF is 0x00BBGGRR, "rgb" is 0x00RRGGBB), so that any backend and
// the seam below them can use it.
#pragma once

#include <cstdint>

namespace vt {

struct PixelLayout {
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
    int bytesPerPixel = 0;  // 1 to 4

    bool operator==(const PixelLayout&) const = default;
};

constexpr PixelLayout LAYOUT_555{0x7C00, 0x03E0, 0x001F, 2};
constexpr PixelLayout LAYOUT_565{0xF800, 0x07E0, 0x001F, 2};
constexpr PixelLayout LAYOUT_888{0xFF0000, 0x00FF00, 0x0000FF, 3};
constexpr PixelLayout LAYOUT_8888{0xFF0000, 0x00FF00, 0x0000FF, 4};
// The pixels of an 8-bit colour-mapped screen: no masks, a palette says what each shows.
constexpr PixelLayout LAYOUT_PALETTE8{0, 0, 0, 1};

// Where a mask's lowest bit is, and how many bits it holds.
int MaskShift(uint32_t mask);
int MaskBits(uint32_t mask);

// Whether pixels of the layout can be converted channel by channel: 2 to 4 bytes, three
// non-empty contiguous masks that fit in the pixel and do not overlap.
bool IsUsableLayout(const PixelLayout& layout);

// A channel value of `fromBits` bits as `toBits` bits: narrowing keeps the top bits, widening
// repeats them into the low bits, so that black stays black, full stays full (31 of 5 bits is
// 255 of 8) and a value widened and narrowed again comes back unchanged.
uint32_t Rescale(uint32_t value, int fromBits, int toBits);
inline uint32_t WidenTo8(uint32_t value, int bits) { return Rescale(value, bits, 8); }

// The colour (0x00BBGGRR) that a screen of `layout` answers for `colour`, so that a program
// can tell the two 16-bit formats apart the way it does on the cards it was written for:
// - 5-5-5 (five bits in every field) is answered as those cards' drivers answer: 32 levels
//   spread evenly over 0..255, and the level at or below the colour, so RGB(16, 8, 16) comes
//   back as RGB(8, 0, 8);
// - every other layout: each channel cut to the bits its mask holds and widened back by bit
//   replication; so 5-6-5 and 24-bit give RGB(16, 8, 16) back.
uint32_t NearestColour(const PixelLayout& layout, uint32_t colour);

// The pixel of `layout` nearest to a COLORREF, and to / from 0x00RRGGBB.
uint32_t PixelOfColour(const PixelLayout& layout, uint32_t colour);
uint32_t PixelOfRgb(const PixelLayout& layout, uint32_t rgb);
uint32_t RgbOfPixel(const PixelLayout& layout, uint32_t pixel);

}  // namespace vt
