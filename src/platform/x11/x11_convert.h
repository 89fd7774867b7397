// Pixel conversion between the bitmap layouts the program draws in (5-5-5, 5-6-5, 24- and
// 32-bit) and the layout of an X visual, described alike by channel masks and bytes per pixel.
// Pure code, no X server: the display backend builds one converter per pair of layouts and
// reuses it for every frame, so a frame costs no allocation.
//
//   implements: 2-, 3- and 4-byte pixels with any contiguous channel masks, little-endian;
//               fast paths for copies between equal layouts, 16-bit sources (one table of
//               65536 pixels) and 32-bit sources with channels of 8 bits or fewer (shifts
//               the compiler can vectorise); the nearest colour a layout can show
//               8-bit colour-mapped screens through a palette: to them by a table of 32768
//               pixels (one per 5-5-5 colour), from them by the colour of each of 256 pixels
//   lacks:      colour-mapped pixels of more than 8 bits; big-endian pixels are left to the
//               caller (SwapPixelBytes)
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win_types.h"

namespace vt {

struct PixelLayout {
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
    int bytesPerPixel = 0;  // 2, 3 or 4

    bool operator==(const PixelLayout&) const = default;
};

constexpr PixelLayout LAYOUT_555{0x7C00, 0x03E0, 0x001F, 2};
constexpr PixelLayout LAYOUT_565{0xF800, 0x07E0, 0x001F, 2};
constexpr PixelLayout LAYOUT_888{0xFF0000, 0x00FF00, 0x0000FF, 3};
constexpr PixelLayout LAYOUT_8888{0xFF0000, 0x00FF00, 0x0000FF, 4};
// The pixels of an 8-bit colour-mapped screen: no masks, a palette says what each shows.
constexpr PixelLayout LAYOUT_PALETTE8{0, 0, 0, 1};

// Whether the layout can be converted at all: 2 to 4 bytes, three non-empty contiguous masks
// that fit in the pixel.
bool IsUsableLayout(const PixelLayout& layout);

// The layout a bitmap header declares: 16-bit BI_RGB is 5-5-5, BI_BITFIELDS takes its three
// masks (16 or 32 bits), 24- and 32-bit BI_RGB are 0x00RRGGBB. Any other header gives a layout
// that IsUsableLayout refuses.
PixelLayout LayoutOfHeader(const BITMAPINFO& info);

// The colour (0x00BBGGRR) that a screen of `layout` answers for `colour`, so that a program
// can tell the two 16-bit formats apart the way it does on the cards it was written for:
// - 5-5-5 (five bits in every field) is answered as those cards' drivers answer: 32 levels
//   spread evenly over 0..255, and the level at or below the colour, so RGB(16, 8, 16) comes
//   back as RGB(8, 0, 8). (X itself would give that colour back unchanged: every channel is a
//   multiple of 8, and 5-5-5 holds it exactly.)
// - every other layout: each channel cut to the bits its mask holds and widened back by
//   repeating its top bits, as X shows it; so 5-6-5 and 24-bit give RGB(16, 8, 16) back.
COLORREF NearestColour(const PixelLayout& layout, COLORREF colour);
// The pixel of `layout` nearest to `colour`.
uint32_t PixelOfColour(const PixelLayout& layout, COLORREF colour);

// Reverses the byte order of `count` pixels of `bytesPerPixel` bytes in place (for a server
// that wants its pixels most significant byte first).
void SwapPixelBytes(uint8_t* pixels, int count, int bytesPerPixel);

class PixelConverter {
public:
    // Builds what copies from `source` to `target` need; false if either isn't usable. May
    // allocate; the copies after it never do.
    bool Prepare(const PixelLayout& source, const PixelLayout& target);
    // Copies to an 8-bit colour-mapped screen: `pixelOf555` gives, for each of the 32768 5-5-5
    // colours, the screen pixel nearest to it.
    bool PrepareToPalette(const PixelLayout& source, const std::vector<uint8_t>& pixelOf555);
    // Copies from an 8-bit colour-mapped screen: `colourOfPixel` holds what each of the 256
    // pixels shows, as 0x00RRGGBB.
    bool PrepareFromPalette(const std::vector<uint32_t>& colourOfPixel, const PixelLayout& target);
    bool IsFor(const PixelLayout& source, const PixelLayout& target) const {
        return m_bReady && source == m_source && target == m_target;
    }

    // Converts `count` pixels from `source` to `target` (no overlap).
    void ConvertRow(const uint8_t* source, uint8_t* target, int count) const;
    // Converts a rectangle of `width` x `height` pixels, rows at the given strides in bytes.
    void ConvertRect(const uint8_t* source, long sourceStride, uint8_t* target, long targetStride,
                     int width, int height) const;

private:
    enum class Path { Copy, Table16, Shift32, Generic, ToPalette32, FromPalette };
    struct Shift {
        int right;
        int left;
        uint32_t mask;
    };

    void RowTable16(const uint8_t* source, uint8_t* target, int count) const;
    void RowShift32(const uint8_t* source, uint8_t* target, int count) const;
    void RowGeneric(const uint8_t* source, uint8_t* target, int count) const;
    void RowToPalette32(const uint8_t* source, uint8_t* target, int count) const;
    void RowFromPalette(const uint8_t* source, uint8_t* target, int count) const;
    void SetShifts(const PixelLayout& source, const PixelLayout& target);
    uint32_t ConvertPixel(uint32_t pixel) const;

    bool m_bReady = false;
    Path m_path = Path::Generic;
    PixelLayout m_source;
    PixelLayout m_target;
    Shift m_shift[3]{};
    // Target pixels by source pixel: 65536 for 16-bit sources, 256 for a palette source.
    std::vector<uint32_t> m_table;
    std::vector<uint8_t> m_palette;  // to a palette: the pixel of each 5-5-5 colour
};

}  // namespace vt
