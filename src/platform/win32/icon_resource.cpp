#include "platform/win32/icon_resource.h"

#include <cstddef>

#include "platform/common/icon_art.h"

namespace vt {

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// One image of the file: a BITMAPINFOHEADER of twice the height (colour rows, then the mask
// rows), the colour rows bottom first in BGRA, and an all-zero AND mask (every pixel opaque),
// each mask row padded to 32 bits.
std::vector<uint8_t> IconImage(int size) {
    std::vector<unsigned char> rgba(static_cast<size_t>(size) * size * 4);
    DrawIconArt(size, rgba.data());
    const uint32_t maskRowBytes = ((static_cast<uint32_t>(size) + 31) / 32) * 4;
    const uint32_t colourBytes = static_cast<uint32_t>(size * size * 4);
    std::vector<uint8_t> out;
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(size));
    Put32(out, static_cast<uint32_t>(size * 2));
    Put16(out, 1);   // planes
    Put16(out, 32);  // bits per pixel
    Put32(out, 0);   // BI_RGB
    Put32(out, colourBytes + maskRowBytes * static_cast<uint32_t>(size));
    for (int i = 0; i < 4; ++i) Put32(out, 0);  // resolution, colours used and important
    for (int y = size - 1; y >= 0; --y) {
        for (int x = 0; x < size; ++x) {
            const unsigned char* p = &rgba[(static_cast<size_t>(y) * size + x) * 4];
            out.push_back(p[2]);
            out.push_back(p[1]);
            out.push_back(p[0]);
            out.push_back(p[3]);
        }
    }
    out.insert(out.end(), maskRowBytes * static_cast<size_t>(size), 0);
    return out;
}

}  // namespace

std::vector<uint8_t> EncodeIconFile() {
    const int sizes[] = {ICON_ART_BIG, ICON_ART_SMALL};
    std::vector<std::vector<uint8_t>> images;
    for (int size : sizes) images.push_back(IconImage(size));

    std::vector<uint8_t> out;
    Put16(out, 0);  // reserved
    Put16(out, 1);  // an icon, not a cursor
    Put16(out, static_cast<uint32_t>(images.size()));
    uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        out.push_back(static_cast<uint8_t>(sizes[i]));  // width
        out.push_back(static_cast<uint8_t>(sizes[i]));  // height
        out.push_back(0);                               // no palette
        out.push_back(0);                               // reserved
        Put16(out, 1);                                  // planes
        Put16(out, 32);                                 // bits per pixel
        Put32(out, static_cast<uint32_t>(images[i].size()));
        Put32(out, offset);
        offset += static_cast<uint32_t>(images[i].size());
    }
    for (const auto& image : images) out.insert(out.end(), image.begin(), image.end());
    return out;
}

}  // namespace vt
