// Pixel conversion between the bitmap layouts the program draws in (5-5-5, 5-6-5, 24- and
// 32-bit) and the layout of an X visual, described alike by channel masks and bytes per pixel.
// Pure code, no X server: the display backend builds one converter per pair of layouts and
// reuses it for every frame, so a frame costs no allocation.
//
//   implements: 2-, 3- and 4-byte pixels with any contiguous channel masks, little-endian;
//               fast paths for copies between equal layouts, 16-bit sources to 32-bit
//               pixels whose channels at most double (shifts and bit replication the compiler
//               can vectorise, e.g. the screen copy put back on a 24-bit screen), other
//               16-bit sources (one table of 65536 pixels) and 32-bit sources with channels
//               of 8 bits or fewer (shifts the compiler can vectorise);
//               8-bit colour-mapped screens through a palette: to them by a table of 32768
//               pixels (one per 5-5-5 colour), from them by the colour of each of 256 pixels
//   lacks:      colour-mapped pixels of more than 8 bits; big-endian pixels are left to the
//               caller (SwapPixelBytes)
#pragma once

#include <cstdint>
#include <vector>

#include "platform/common/blit_clip.h"
#include "platform/common/pixel_layout.h"

namespace vt {

// A rectangle of pixels seen top row first, whatever the memory order: `top` is the top row
// and `step` the signed distance to the row below it.
struct PixelView {
    uint8_t* top = nullptr;
    long step = 0;
    int width = 0;
    int height = 0;
    PixelLayout layout;

    uint8_t* Row(int y, int x) const {
        return top + y * step + static_cast<long>(x) * layout.bytesPerPixel;
    }
};

// Reverses the byte order of `count` pixels of `bytesPerPixel` bytes in place (for a server
// that wants its pixels most significant byte first).
void SwapPixelBytes(uint8_t* pixels, int count, int bytesPerPixel);

class PixelConverter {
public:
    // Fast: the quickest path the pair of layouts allows. Generic: pixel by pixel, channel by
    // channel, the definition every fast path must match exactly (tests compare the two).
    enum class Paths { Fast, Generic };

    // Builds what copies from `source` to `target` need; false if either isn't usable. May
    // allocate; the copies after it never do.
    bool Prepare(const PixelLayout& source, const PixelLayout& target, Paths paths = Paths::Fast);
    // Copies to an 8-bit colour-mapped screen: `pixelOf555` gives, for each of the 32768 5-5-5
    // colours, the screen pixel nearest to it.
    bool PrepareToPalette(const PixelLayout& source, const std::vector<uint8_t>& pixelOf555,
                          Paths paths = Paths::Fast);
    // Copies from an 8-bit colour-mapped screen: `colourOfPixel` holds what each of the 256
    // pixels shows, as 0x00RRGGBB.
    bool PrepareFromPalette(const std::vector<uint32_t>& colourOfPixel, const PixelLayout& target);
    bool IsFor(const PixelLayout& source, const PixelLayout& target) const {
        return m_bReady && source == m_source && target == m_target;
    }

    // Converts `count` pixels from `source` to `target` (no overlap).
    void ConvertRow(const uint8_t* source, uint8_t* target, int count) const;

    // Narrowing or keeping 32-bit pixels: each channel moved by shifts, then masked.
    struct Shift {
        int right;
        int left;
        uint32_t mask;
    };

    // Widening 16-bit pixels: each channel's bits, moved up, with their top bits repeated
    // below them (bit replication, as Rescale does when a channel at most doubles).
    struct Widen {
        int from;     // where the channel starts in the source
        uint32_t bits;  // its mask there, shifted down
        int up;       // target bits - source bits
        int down;     // 2 x source bits - target bits
        int to;       // where the channel starts in the target
    };

private:
    enum class Path { Copy, Table16, Widen16, Shift32, Generic, ToPalette32, GenericToPalette, FromPalette };

    void RowTable16(const uint8_t* source, uint8_t* target, int count) const;
    void RowShift32(const uint8_t* source, uint8_t* target, int count) const;
    void RowWiden16(const uint8_t* source, uint8_t* target, int count) const;
    void RowGeneric(const uint8_t* source, uint8_t* target, int count) const;
    void RowToPalette32(const uint8_t* source, uint8_t* target, int count) const;
    void RowGenericToPalette(const uint8_t* source, uint8_t* target, int count) const;
    void RowFromPalette(const uint8_t* source, uint8_t* target, int count) const;
    void SetShifts(const PixelLayout& source, const PixelLayout& target);
    bool SetWidening(const PixelLayout& source, const PixelLayout& target);
    uint32_t ConvertPixel(uint32_t pixel) const;

    bool m_bReady = false;
    Path m_path = Path::Generic;
    PixelLayout m_source;
    PixelLayout m_target;
    Shift m_shift[3]{};
    Widen m_widen[3]{};
    // Target pixels by source pixel: 65536 for 16-bit sources, 256 for a palette source.
    std::vector<uint32_t> m_table;
    std::vector<uint8_t> m_palette;  // to a palette: the pixel of each 5-5-5 colour
};

// Converts the rectangle r from (r.sx, r.sy) of `source` to (r.dx, r.dy) of `target`, row by
// row (the two are different pictures).
void ConvertRect(const PixelConverter& converter, const PixelView& source, const PixelView& target,
                 const BlitRect& r);
// Moves the rectangle r within one picture, in the order of rows that reads each row before
// it is overwritten (the two places may overlap).
void MoveWithin(const PixelView& view, const BlitRect& r);

}  // namespace vt
