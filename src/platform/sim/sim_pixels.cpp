// The simulated desktop's pictures: pixel addresses, reads and writes, clipped copies; the
// layouts, row order, clipping and bit replication are platform/common's.
//
// Implements: everything sim_pixels.h checks off. Lacks: see sim_pixels.h.
#include "platform/sim/sim_pixels.h"

#include <cstddef>
#include <vector>

#include "platform/common/blit_clip.h"

namespace vt::sim {

namespace {

// Nothing is checked here or in the readers and writers below: x and y must already lie inside the
// picture. CopyPixels clips first, and ScreenRaw tests its own arguments.
uint8_t* RowAddress(const PixelView& view, int y) { return view.bits + view.format.RowOffset(y); }

}  // namespace

PixelLayout ScreenLayout(int bits) {
    switch (bits) {
        case 4: return LAYOUT_121;
        case 8: return LAYOUT_332;
        case 15: return LAYOUT_555;
        case 16: return LAYOUT_565;
        case 24: return LAYOUT_888;
        case 32: return LAYOUT_8888;
        // The empty layout has bytesPerPixel 0, which ResizeScreen takes as the sign to refuse the
        // mode.
        default: return {};
    }
}

PixelView PackedView(uint8_t* bits, int width, int height, const PixelLayout& layout) {
    DibFormat format;
    format.layout = layout;
    format.width = width;
    format.rows = height;
    // Rows carry no padding, matching the exact allocation in ResizeScreen: 641 pixels of 3 bytes
    // take 1923 bytes, not 1924. Widening first keeps the product out of int.
    format.stride = int64_t{width} * layout.bytesPerPixel;
    format.sane = true;
    return {bits, format, nullptr};
}

uint32_t ReadRaw(const PixelView& view, int x, int y) {
    const uint8_t* row = RowAddress(view, y);
    switch (view.format.paletteBits) {
        case 4: return x % 2 ? row[x / 2] & 0x0F : row[x / 2] >> 4;  // the left pixel in the high nibble
        case 8: return row[x];
        default: break;
    }
    const int bytes = view.format.layout.bytesPerPixel;
    const uint8_t* p = row + static_cast<long>(x) * bytes;
    uint32_t raw = 0;
    // Bytes are stored lowest first, so the loop starts at the last one: 34 12 in memory reads as
    // 0x1234.
    for (int i = bytes - 1; i >= 0; --i) raw = raw << 8 | p[i];
    return raw;
}

uint32_t ReadColour(const PixelView& view, int x, int y) {
    const uint32_t raw = ReadRaw(view, x, y);
    // A palette picture without colour words reads as black; the mask drops the top byte of a
    // word.
    if (view.format.paletteBits) return view.palette ? view.palette[raw] & 0x00FFFFFF : 0;
    return RgbOfPixel(view.format.layout, raw);
}

// There is no palette branch, so the view needs a layout with its bytesPerPixel set. Bits of raw
// above those bytes are dropped.
void WriteRaw(const PixelView& view, int x, int y, uint32_t raw) {
    const int bytes = view.format.layout.bytesPerPixel;
    uint8_t* p = RowAddress(view, y) + static_cast<long>(x) * bytes;
    for (int i = 0; i < bytes; ++i, raw >>= 8) p[i] = static_cast<uint8_t>(raw);
}

long CopyPixels(const PixelView& dst, int dx, int dy, const PixelView& src, int sx, int sy,
                int cx, int cy) {
    // The loops below run on r, not on cx and cy, because ReadColour and WriteRaw would follow
    // coordinates outside either picture.
    BlitRect r;
    if (!ClipBlit(dx, dy, sx, sy, cx, cy, dst.format.width, dst.format.rows, src.format.width,
                  src.format.rows, r))
        return 0;
    // Read the whole rectangle first: the two views may be one picture.
    std::vector<uint32_t> rgb(static_cast<size_t>(r.w) * static_cast<size_t>(r.h));
    // The buffer is packed by the clipped width: with r.w = 3, pixel (2, 1) is entry 5.
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) rgb[static_cast<size_t>(y) * r.w + x] = ReadColour(src, r.sx + x, r.sy + y);
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x)
            WriteRaw(dst, r.dx + x, r.dy + y, PixelOfRgb(dst.format.layout, rgb[static_cast<size_t>(y) * r.w + x]));
    return static_cast<long>(r.w) * r.h;
}

}  // namespace vt::sim
