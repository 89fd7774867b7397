// The bitmap header a test hands to CreateDIBSection or StretchDIBits.
#pragma once

#include "platform/win_types.h"

namespace vt::test {

// A `width` x `height` DIB (a negative height: top row first) at `depth`: 15 is 16-bit BI_RGB
// (5-5-5), 16 is BI_BITFIELDS 5-6-5, 24 and 32 are BI_RGB, 4 and 8 BI_RGB palette indices
// with every colour word black until the test sets them.
inline BITMAPINFO Header(int width, int height, int depth) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(depth == 15 ? 16 : depth);
    info.bmiHeader.biCompression = depth == 16 ? BI_BITFIELDS : BI_RGB;
    if (depth == 16) {
        info.bmiColors[0] = 0xF800;
        info.bmiColors[1] = 0x07E0;
        info.bmiColors[2] = 0x001F;
    }
    return info;
}

}  // namespace vt::test
