// The colours of the screen: the layout of its pixels as the visual and the pixmap formats
// say, and on an 8-bit colour-mapped screen the colour cube frames are shown through.
//
//   implements: TrueColor and DirectColor visuals of 16, 24 and 32 bits per pixel (the masks
//               are the visual's); 8-bit colour-mapped screens through a 6x6x6 cube of shared
//               cells (each 5-5-5 colour to its cell, or the nearest cell we got when the map
//               is full), given back when the object goes; the colour each cell shows now;
//               the nearest colour and the pixel of a colour on any of them; servers that
//               want pixels most significant byte first (told, not done, here)
//   lacks:      colour-mapped screens of more than 8 bits, and of fewer (their copies are
//               refused); private colour maps; a cube that follows later changes of the map
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

#include "platform/common/pixel_layout.h"

namespace vt {

class X11ColourMap {
public:
    X11ColourMap(Display* display, int screen);
    ~X11ColourMap();
    X11ColourMap(const X11ColourMap&) = delete;
    X11ColourMap& operator=(const X11ColourMap&) = delete;

    // Of the screen's pixels: the visual's masks, LAYOUT_PALETTE8 on a colour-mapped screen,
    // an unusable layout on anything else.
    const PixelLayout& Layout() const { return m_layout; }
    // The server wants pixels most significant byte first, and we are not such a host.
    bool SwapBytes() const { return m_bSwapBytes; }
    // A colour-mapped screen: the pixel shown for each of the 32768 5-5-5 colours (empty when
    // the colour map had no cell to give).
    const std::vector<uint8_t>& PixelOf555() const { return m_pixelOf555; }
    // What each of the colour map's 256 cells shows now, as 0x00RRGGBB.
    std::vector<uint32_t> CellColours() const;

    // The screen pixel nearest to a COLORREF.
    unsigned long PixelOf(uint32_t colour) const;
    // The COLORREF the screen really shows for `colour` (GetNearestColor).
    uint32_t Nearest(uint32_t colour) const;

private:
    void BuildCube();

    Display* m_pDisplay;
    int m_nScreen;
    Visual* m_pVisual;
    PixelLayout m_layout;
    bool m_bSwapBytes = false;
    std::vector<uint8_t> m_pixelOf555;
    std::vector<unsigned long> m_cubeCells;  // the cells we allocated
};

}  // namespace vt
