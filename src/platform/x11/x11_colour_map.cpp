// The colours of the screen (what it does and lacks: x11_colour_map.h).
#include "platform/x11/x11_colour_map.h"

#include <algorithm>
#include <bit>

namespace vt {

// Works out how colours map to screen pixels when constructed, and answers from that afterwards. A
// direct-colour visual gives a mask layout; on an 8-bit mapped screen BuildCube allocates shared
// cells and fills a table indexed by 5-5-5 colour. PixelOf tries the layout, then the table, then
// plain black or white. CellColours, and Nearest on a mapped screen, ask the server at each call
// and so cost a round trip. The display must stay open until the destructor has given the cells
// back.
X11ColourMap::X11ColourMap(Display* display, int screen)
    : m_pDisplay(display), m_nScreen(screen), m_pVisual(DefaultVisual(display, screen)) {
    const int depth = DefaultDepth(display, screen);
    int bitsPerPixel = 0, count = 0;
    if (XPixmapFormatValues* formats = XListPixmapFormats(display, &count)) {
        // Storage size is not depth: a depth-24 screen commonly keeps 32 bits per pixel. It stays
        // 0 if no format matches.
        for (int i = 0; i < count; ++i)
            if (formats[i].depth == depth) bitsPerPixel = formats[i].bits_per_pixel;
        XFree(formats);
    }
    const int visualClass = m_pVisual->c_class;
    if (visualClass == TrueColor || visualClass == DirectColor) {
        m_layout = {static_cast<uint32_t>(m_pVisual->red_mask),
                    static_cast<uint32_t>(m_pVisual->green_mask),
                    static_cast<uint32_t>(m_pVisual->blue_mask), bitsPerPixel / 8};
    } else if (bitsPerPixel == 8) {
        m_layout = LAYOUT_PALETTE8;
        BuildCube();
    }
    const bool littleHost = std::endian::native == std::endian::little;
    // An MSBFirst server with a little-endian host gives false != true, so bytes are swapped;
    // equal orders give false.
    m_bSwapBytes = (ImageByteOrder(display) == LSBFirst) != littleHost;
}

X11ColourMap::~X11ColourMap() {
    // A shared cell granted twice is listed twice, since the server counts allocations and wants
    // one free for each.
    if (!m_cubeCells.empty())
        XFreeColors(m_pDisplay, DefaultColormap(m_pDisplay, m_nScreen), m_cubeCells.data(),
                    static_cast<int>(m_cubeCells.size()), 0);
}

void X11ColourMap::BuildCube() {
    const Colormap map = DefaultColormap(m_pDisplay, m_nScreen);
    unsigned long cube[216];
    bool have[216];
    for (int i = 0; i < 216; ++i) {
        XColor cell{};
        // i is r * 36 + g * 6 + b with levels 0 to 5, so level 1 becomes 13107 and level 5 the
        // full 65535.
        cell.red = static_cast<unsigned short>(i / 36 * 65535 / 5);
        cell.green = static_cast<unsigned short>(i / 6 % 6 * 65535 / 5);
        cell.blue = static_cast<unsigned short>(i % 6 * 65535 / 5);
        have[i] = XAllocColor(m_pDisplay, map, &cell);
        cube[i] = cell.pixel;
        if (have[i]) m_cubeCells.push_back(cell.pixel);
    }
    if (m_cubeCells.empty()) return;  // a full colour map: copies to the screen are refused
    // Each 5-5-5 colour takes its cube cell, or the nearest cell we did get.
    m_pixelOf555.resize(32768);
    for (uint32_t c = 0; c < 32768; ++c) {
        // Rounds 0..31 to the nearest of six levels: 3 gives 30 / 31 = 0, 4 gives 35 / 31 = 1, and
        // 31 gives 5.
        const int r = static_cast<int>(((c >> 10) & 31) * 5 + 15) / 31;
        const int g = static_cast<int>(((c >> 5) & 31) * 5 + 15) / 31;
        const int b = static_cast<int>((c & 31) * 5 + 15) / 31;
        int best = r * 36 + g * 6 + b, bestDistance = 1 << 30;
        // The search runs only when the exact cell was refused. At least one cell exists here, so
        // best ends on an allocated one.
        for (int i = 0; !have[r * 36 + g * 6 + b] && i < 216; ++i) {
            const int dr = i / 36 - r, dg = i / 6 % 6 - g, db = i % 6 - b;
            const int distance = dr * dr + dg * dg + db * db;
            if (have[i] && distance < bestDistance) best = i, bestDistance = distance;
        }
        m_pixelOf555[c] = static_cast<uint8_t>(cube[best]);
    }
}

std::vector<uint32_t> X11ColourMap::CellColours() const {
    std::vector<uint32_t> palette(256, 0);
    XColor cells[256];
    // Pixels past the map's end would be a protocol error; their palette entries stay 0.
    const int count = std::min(256, m_pVisual->map_entries);
    for (int i = 0; i < count; ++i) {
        cells[i].pixel = static_cast<unsigned long>(i);
        cells[i].flags = DoRed | DoGreen | DoBlue;
    }
    XQueryColors(m_pDisplay, DefaultColormap(m_pDisplay, m_nScreen), cells, count);
    for (int i = 0; i < count; ++i) {
        const uint32_t red = cells[i].red >> 8, green = cells[i].green >> 8, blue = cells[i].blue >> 8;
        palette[i] = red << 16 | green << 8 | blue;
    }
    return palette;
}

unsigned long X11ColourMap::PixelOf(uint32_t colour) const {
    if (IsUsableLayout(m_layout)) return PixelOfColour(m_layout, colour);
    if (!m_pixelOf555.empty()) return m_pixelOf555[PixelOfColour(LAYOUT_555, colour)];
    // Mid grey 0x808080 sums to 384 and turns white; 0x7F7F7F sums to 381 and turns black.
    const unsigned sum = (colour & 0xFF) + ((colour >> 8) & 0xFF) + ((colour >> 16) & 0xFF);
    return sum >= 384 ? WhitePixel(m_pDisplay, m_nScreen) : BlackPixel(m_pDisplay, m_nScreen);
}

uint32_t X11ColourMap::Nearest(uint32_t colour) const {
    colour &= 0x00FFFFFF;
    if (IsUsableLayout(m_layout)) return NearestColour(m_layout, colour);
    // A colour-mapped screen: ask the server what it would show, and give the cell back.
    XColor cell{};
    // Times 257 repeats the byte, so 0xFF becomes 0xFFFF and the shift by 8 below restores it
    // exactly.
    cell.red = static_cast<unsigned short>((colour & 0xFF) * 257);
    cell.green = static_cast<unsigned short>(((colour >> 8) & 0xFF) * 257);
    cell.blue = static_cast<unsigned short>(((colour >> 16) & 0xFF) * 257);
    const Colormap map = DefaultColormap(m_pDisplay, m_nScreen);
    if (!XAllocColor(m_pDisplay, map, &cell)) return colour;
    XFreeColors(m_pDisplay, map, &cell.pixel, 1, 0);
    const uint32_t red = cell.red >> 8, green = cell.green >> 8, blue = cell.blue >> 8;
    return red | green << 8 | blue << 16;
}

}  // namespace vt
