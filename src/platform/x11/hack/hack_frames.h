// The frames of velvettide: the plasma engine drawing into a memory buffer of the window's
// size, in the depth the window's visual calls for, converted to the window's pixels and put
// on it at the display's refresh rate; the frame-rate text on top.
//
//   implements: buffers of 16 bits on 5-6-5 visuals, 15 on 5-5-5 and 8-bit colour-mapped
//               ones, 32 on 24-bit visuals; a new buffer and a new engine set-up whenever the
//               window's size changes; MIT-SHM puts with XPutImage as the fallback (the
//               display side's screen image); frames paced to the refresh period of the mode
//               in force; the frame rate shown from 5 to 6 s as in the saver, or all along
//               (-fps), at the bottom left in the server's default font
//   lacks:      visuals other than the screen's default (the window refuses them)
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <string>

#include "display/frame_buffer.h"
#include "platform/common/frame_pacing.h"
#include "platform/x11/x11_colour_map.h"
#include "platform/x11/x11_convert.h"
#include "platform/x11/x11_monotonic_clock.h"
#include "platform/x11/x11_screen_image.h"
#include "render/plasma_engine.h"
#include "settings/saver_settings.h"

namespace vt::hack {

// The buffer depth the renderer draws in for a screen of `layout`.
int32_t BufferDepthForLayout(const PixelLayout& layout);

class HackFrames {
public:
    HackFrames(Display* display, Window window, const SaverSettings& settings, bool alwaysShowRate);
    ~HackFrames();
    HackFrames(const HackFrames&) = delete;
    HackFrames& operator=(const HackFrames&) = delete;

    // Whether the window's pixels are ones the frames can be converted to.
    bool Usable() const { return m_bUsable; }
    int32_t BufferDepth() const { return m_nBufferDepth; }

    // Draws the next frame for a window of width x height (a new size gets a new buffer and a
    // new set-up first), puts it at the next refresh, and the frame-rate text over it.
    // False when a buffer of that size cannot be had.
    bool Show(int width, int height);

private:
    bool Resize(int width, int height);
    void DrawRate(int height);

    Display* m_pDisplay;
    Window m_window;
    SaverSettings m_settings;
    bool m_bAlwaysShowRate;
    X11ColourMap m_colours;
    PixelConverter m_converter;
    bool m_bUsable = false;
    int32_t m_nBufferDepth = 0;
    GC m_gc = nullptr;
    X11ScreenImage m_image;
    std::unique_ptr<FrameBuffer> m_pBuffer;
    std::unique_ptr<PlasmaEngine> m_pEngine;
    FramePacer m_pacer;
    MonotonicClock m_clock;
    // The frame-rate text: counted from the first frame, shown as the saver shows it.
    int64_t m_nStartNs = 0;
    int64_t m_nRateSinceNs = 0;
    int32_t m_nFrames = 0;
    int32_t m_nRateFrames = 0;
    std::string m_strRate;
    int m_nFontAscent = 0;
};

}  // namespace vt::hack
