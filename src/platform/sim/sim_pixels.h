// Pixel formats of the simulated desktop and the conversions between them, through 0x00RRGGBB.
//
// Implements: 3-3-2 (an 8-bit screen without a palette), 5-5-5, 5-6-5, 24-bit and 32-bit
// pixels; reading and writing one pixel at (x, y) of a surface; copying a clipped rectangle
// between two surfaces with conversion. Lacks: palettes, scaling, alpha.
//
// Narrowing keeps a channel's top bits; widening repeats them into the low bits, so that a
// pixel widened and narrowed again comes back unchanged (a screen saved into a 32-bit copy
// and put back is identical pixel for pixel).
#pragma once

#include <cstdint>

namespace vt::sim {

enum PixelFormat : int {
    kFormatNone = 0,
    kFormat121 = 4,  // a 4-bit screen: one byte per pixel, red 3, green 2-1, blue 0
    kFormat332 = 8,
    kFormat555 = 15,
    kFormat565 = 16,
    kFormat888 = 24,
    kFormat8888 = 32,
    // Palette DIBs, read only (what StretchDIBits may be given): 4- and 8-bit indices into
    // the header's colour words.
    kFormatIndex4 = 104,
    kFormatIndex8 = 108,
};

// Bytes one pixel takes in `format` (0 for the 4-bit palette format, two pixels a byte).
int BytesPerPixel(int format);
// The stored value of 0x00RRGGBB in `format`, and back (not for palette formats).
uint32_t PackPixel(int format, uint32_t rgb);
uint32_t UnpackPixel(int format, uint32_t raw);

// What a picture is stored in: `bits` holds `height` rows of `stride` bytes.
struct PixelView {
    uint8_t* bits;
    int width, height;
    int stride;
    int format;
    bool bottomUp;  // stored row 0 is the picture's bottom row
    const uint32_t* palette;  // the colour words of a palette format, else nullptr
};

uint32_t ReadRaw(const PixelView& view, int x, int y);
// The pixel's colour as 0x00RRGGBB, palette formats included.
uint32_t ReadColour(const PixelView& view, int x, int y);
void WriteRaw(const PixelView& view, int x, int y, uint32_t raw);

// Copies the cx x cy rectangle at (sx, sy) of `src` to (dx, dy) of `dst`, converting, after
// clipping it to both pictures (`dst` is never a palette format); coordinates count from each picture's top row. Works when
// both views are the same picture (overlap included). Returns the number of pixels written.
long CopyPixels(const PixelView& dst, int dx, int dy, const PixelView& src, int sx, int sy,
                int cx, int cy);

}  // namespace vt::sim
