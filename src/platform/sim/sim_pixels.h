// The simulated desktop's pictures: a block of pixel rows as a DIB layout describes it, one
// pixel read or written at (x, y), and clipped converting copies between two pictures.
//
// Implements:
//   [x] any layout platform/common describes by its masks, 1 to 4 bytes a pixel (the 4- and
//       8-bit screens are 1-2-1 and 3-3-2 without a palette), top row first or bottom row first
//   [x] 4- and 8-bit palette pictures read through their colour words (sources only)
//   [x] copies converted through 0x00RRGGBB by bit replication, clipped to both pictures,
//       correct when both are the same picture and the rectangles overlap
// Lacks:
//   [ ] palettes on the screen, alpha, scaling, raster operations
#pragma once

#include <cstdint>

#include "platform/common/dib_format.h"
#include "platform/common/pixel_layout.h"

namespace vt::sim {

// What the screen of each depth stores: 4 and 8 bits are colour cubes in one byte, not
// colour-mapped (the program draws nothing at those depths but must survive them).
constexpr PixelLayout LAYOUT_121{0x08, 0x06, 0x01, 1};
constexpr PixelLayout LAYOUT_332{0xE0, 0x1C, 0x03, 1};
// The layout of a screen of `bits` (4, 8, 15, 16, 24 or 32); bytesPerPixel 0 for any other.
PixelLayout ScreenLayout(int bits);

// A picture: `format` says its size, stride, row order and pixel layout (or palette bits).
struct PixelView {
    uint8_t* bits;
    DibFormat format;
    const uint32_t* palette;  // the colour words of a palette picture, else nullptr
};

// A top-row-first picture of `layout` whose rows are `width` pixels exactly (the screen).
PixelView PackedView(uint8_t* bits, int width, int height, const PixelLayout& layout);

uint32_t ReadRaw(const PixelView& view, int x, int y);
// The pixel's colour as 0x00RRGGBB, palette pictures included.
uint32_t ReadColour(const PixelView& view, int x, int y);
void WriteRaw(const PixelView& view, int x, int y, uint32_t raw);

// Copies the cx x cy rectangle at (sx, sy) of `src` to (dx, dy) of `dst`, converting, after
// clipping it to both pictures (`dst` is never a palette picture); coordinates count from each
// picture's top row. Returns the number of pixels written.
long CopyPixels(const PixelView& dst, int dx, int dy, const PixelView& src, int sx, int sy,
                int cx, int cy);

}  // namespace vt::sim
