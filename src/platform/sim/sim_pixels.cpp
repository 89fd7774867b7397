// Pixel formats of the simulated desktop: packing, unpacking, clipped converting copies.
#include "platform/sim/sim_pixels.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vt::sim {

namespace {

// A channel of `bits` bits widened to 8 by repeating its top bits.
uint32_t Widen(uint32_t v, int bits) {
    uint32_t out = v << (8 - bits);
    for (int have = bits; have < 8; have += bits) out |= out >> have;
    return out & 0xFF;
}

uint8_t* RowAddress(const PixelView& view, int y) {
    const int row = view.bottomUp ? view.height - 1 - y : y;
    return view.bits + static_cast<long>(row) * view.stride;
}

uint8_t* PixelAddress(const PixelView& view, int x, int y) {
    return RowAddress(view, y) + static_cast<long>(x) * BytesPerPixel(view.format);
}

}  // namespace

int BytesPerPixel(int format) {
    switch (format) {
        case kFormat121:
        case kFormat332:
        case kFormatIndex8: return 1;
        case kFormat555:
        case kFormat565: return 2;
        case kFormat888: return 3;
        case kFormat8888: return 4;
        default: return 0;
    }
}

uint32_t PackPixel(int format, uint32_t rgb) {
    const uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    switch (format) {
        case kFormat121: return (r >> 7) << 3 | (g >> 6) << 1 | (b >> 7);
        case kFormat332: return (r >> 5) << 5 | (g >> 5) << 2 | (b >> 6);
        case kFormat555: return (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
        case kFormat565: return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
        case kFormat888:
        case kFormat8888: return rgb & 0x00FFFFFF;
        default: return 0;
    }
}

uint32_t UnpackPixel(int format, uint32_t raw) {
    uint32_t r = 0, g = 0, b = 0;
    switch (format) {
        case kFormat121:
            r = Widen((raw >> 3) & 1, 1), g = Widen((raw >> 1) & 3, 2), b = Widen(raw & 1, 1);
            break;
        case kFormat332:
            r = Widen((raw >> 5) & 7, 3), g = Widen((raw >> 2) & 7, 3), b = Widen(raw & 3, 2);
            break;
        case kFormat555:
            r = Widen((raw >> 10) & 31, 5), g = Widen((raw >> 5) & 31, 5), b = Widen(raw & 31, 5);
            break;
        case kFormat565:
            r = Widen((raw >> 11) & 31, 5), g = Widen((raw >> 5) & 63, 6), b = Widen(raw & 31, 5);
            break;
        case kFormat888:
        case kFormat8888: return raw & 0x00FFFFFF;
        default: return 0;
    }
    return r << 16 | g << 8 | b;
}

uint32_t ReadRaw(const PixelView& view, int x, int y) {
    if (view.format == kFormatIndex4) {
        const uint8_t pair = RowAddress(view, y)[x / 2];
        return x % 2 ? pair & 0x0F : pair >> 4;  // the left pixel in the high nibble
    }
    const uint8_t* p = PixelAddress(view, x, y);
    uint32_t raw = 0;
    for (int i = BytesPerPixel(view.format) - 1; i >= 0; --i) raw = raw << 8 | p[i];
    return raw;
}

uint32_t ReadColour(const PixelView& view, int x, int y) {
    const uint32_t raw = ReadRaw(view, x, y);
    if (view.format == kFormatIndex4 || view.format == kFormatIndex8)
        return view.palette ? view.palette[raw] & 0x00FFFFFF : 0;
    return UnpackPixel(view.format, raw);
}

void WriteRaw(const PixelView& view, int x, int y, uint32_t raw) {
    uint8_t* p = PixelAddress(view, x, y);
    for (int i = 0; i < BytesPerPixel(view.format); ++i, raw >>= 8) p[i] = static_cast<uint8_t>(raw);
}

long CopyPixels(const PixelView& dst, int dx, int dy, const PixelView& src, int sx, int sy,
                int cx, int cy) {
    // Clip the rectangle against the source, then against the destination, moving both
    // corners together so that each pixel still lands where it belongs.
    auto clip = [&](int& a, int& b, int& len, int limitA, int limitB) {
        if (a < 0) { b -= a; len += a; a = 0; }
        if (b < 0) { a -= b; len += b; b = 0; }
        len = std::min(len, std::min(limitA - a, limitB - b));
    };
    clip(sx, dx, cx, src.width, dst.width);
    clip(sy, dy, cy, src.height, dst.height);
    if (cx <= 0 || cy <= 0) return 0;

    // Read the whole rectangle first: the two views may be one picture.
    std::vector<uint32_t> rgb(static_cast<size_t>(cx) * static_cast<size_t>(cy));
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x)
            rgb[static_cast<size_t>(y) * cx + x] = ReadColour(src, sx + x, sy + y);
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x)
            WriteRaw(dst, dx + x, dy + y, PackPixel(dst.format, rgb[static_cast<size_t>(y) * cx + x]));
    return static_cast<long>(cx) * cy;
}

}  // namespace vt::sim
