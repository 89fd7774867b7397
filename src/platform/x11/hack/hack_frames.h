// The frames of velvettide: the plasma engine drawing into a buffer of the window's size, in
// the depth the window's visual calls for, put on the window (hack_surface: in place where the
// layout is the window's own, converted otherwise) at the display's refresh rate; the
// frame-rate text on top.
//
//   implements: buffers of 16 bits on 5-6-5 visuals, 15 on 5-5-5 and 8-bit colour-mapped
//               ones, 32 on 24- and 32-bit visuals; a new buffer and a new engine set-up
//               whenever the window's size changes; frames paced to the refresh period of the
//               mode in force; the frame rate shown from 5 to 6 s as in the saver, or all
//               along (-fps), at the bottom left in the server's default font
//   lacks:      colour-mapped visuals other than the screen's default (the window refuses
//               them)
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>

#include "display/frame_buffer.h"
#include "platform/common/frame_pacing.h"
#include "platform/x11/hack/hack_surface.h"
#include "platform/x11/x11_monotonic_clock.h"
#include "render/plasma_engine.h"
#include "saver/frame_rate.h"
#include "settings/saver_settings.h"

namespace vt::hack {

// The buffer depth the renderer draws in for a screen of `layout`.
int32_t BufferDepthForLayout(const PixelLayout& layout);

class HackFrames {
public:
    HackFrames(Display* display, Window window, Visual* visual, int depth, const SaverSettings& settings,
               bool alwaysShowRate);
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
    // Before the buffer: its pixels may live in the surface's blocks.
    HackSurface m_surface;
    bool m_bUsable = false;
    int32_t m_nBufferDepth = 0;
    GC m_gc = nullptr;
    std::unique_ptr<FrameBuffer> m_pBuffer;
    std::unique_ptr<PlasmaEngine> m_pEngine;
    FramePacer m_pacer;
    MonotonicClock m_clock;
    // When the frame-rate text shows, as in the Wayland painter.
    FrameRateLabel m_rate;
    int m_nFontAscent = 0;
};

}  // namespace vt::hack
