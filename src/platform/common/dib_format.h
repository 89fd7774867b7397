// What a device-independent bitmap's header says about its pixels, worked out once for every
// backend: the standard stride, the pixel layout (or palette indices), and where each row of
// the picture sits whether it is stored top row first or bottom row first.
#pragma once

#include <cstdint>

#include "platform/common/pixel_layout.h"

namespace vt {

// Bytes from one stored row to the next: width x bits per pixel rounded up to four bytes.
// Done in 64 bits, so that no width overflows.
int64_t DibStride(int64_t width, int bitCount);

struct DibFormat {
    // The pixels' channels (IsUsableLayout) for 16-, 24- and 32-bit DIBs; for palette DIBs
    // and unknown headers a layout IsUsableLayout refuses.
    PixelLayout layout;
    int paletteBits = 0;  // 4 or 8 for BI_RGB palette DIBs: indices into the colour words
    int width = 0;
    int rows = 0;
    bool bottomUp = false;  // a positive height: the first stored row is the picture's bottom
    int64_t stride = 0;
    // A positive width, a height, and a size no larger than 2^31 bytes.
    bool sane = false;

    bool HasPixels() const { return sane && IsUsableLayout(layout); }
    bool HasPalette() const { return sane && paletteBits != 0; }
    int64_t Bytes() const { return stride * rows; }
    // Where row y of the picture (0 its top row) is stored, in bytes from the block's start.
    int64_t RowOffset(int64_t y) const { return (bottomUp ? rows - 1 - y : y) * stride; }
    // The signed distance from one row of the picture to the row below it.
    int64_t RowStep() const { return bottomUp ? -stride : stride; }
    // The picture row at which a source rectangle of `height` rows starting at ySrc begins:
    // a bottom-up DIB counts ySrc from its bottom row, as StretchDIBits reads it.
    int64_t SourceTop(int64_t ySrc, int64_t height) const {
        return bottomUp ? rows - ySrc - height : ySrc;
    }
};

// The format a header declares. 16-bit BI_RGB is 5-5-5, BI_BITFIELDS takes its three masks
// (16 or 32 bits), 24- and 32-bit BI_RGB are 0x00RRGGBB, 4- and 8-bit BI_RGB are palette
// indices; anything else has neither pixels nor palette.
DibFormat DescribeDib(int32_t width, int32_t height, int bitCount, uint32_t compression,
                      const uint32_t masks[3]);

// The same, read from a BITMAPINFO (any struct with its member names).
template <class Info>
DibFormat DescribeDib(const Info& info) {
    const auto& h = info.bmiHeader;
    const uint32_t masks[3] = {info.bmiColors[0], info.bmiColors[1], info.bmiColors[2]};
    return DescribeDib(h.biWidth, h.biHeight, h.biBitCount, h.biCompression, masks);
}

}  // namespace vt
