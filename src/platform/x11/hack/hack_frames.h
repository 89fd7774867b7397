// The frames of velvettide on X: the plasma engine drawing into a buffer of the window's size,
// in the depth the window's visual calls for, put on the window (hack_surface: in place where
// the layout is the window's own, converted otherwise); the frame-rate text on top. When each
// frame goes out is the run's to say (hack_run.cpp paces them).
//
//   implements: buffers of 16 bits on 5-6-5 visuals, 15 on 5-5-5 and 8-bit colour-mapped
//               ones, 32 on 24- and 32-bit visuals; a new buffer and a new engine set-up
//               whenever the window's size changes; the frame rate shown from 5 to 6 s as in
//               the saver, or all along (-fps), at the bottom left in the server's default
//               font
//   lacks:      colour-mapped visuals other than the screen's default (the window refuses
//               them)
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>

#include "display/frame_buffer.h"
#include "platform/x11/hack/hack_surface.h"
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
    // new set-up first). False when a buffer of that size cannot be had.
    bool Draw(int width, int height);
    // Puts the frame drawn last on the window, and the frame-rate text of a frame shown at
    // `shownNs` (a monotonic time) over it. False when the put cannot be done for want of
    // memory.
    bool Put(int64_t shownNs);

private:
    bool Resize(int width, int height);
    void DrawRate(int height, int64_t shownNs);

    Display* m_pDisplay;
    Window m_window;
    SaverSettings m_settings;
    // Before the engine: the buffer it draws in is the surface's.
    HackSurface m_surface;
    bool m_bUsable = false;
    int32_t m_nBufferDepth = 0;
    GC m_gc = nullptr;
    FrameBuffer* m_pBuffer = nullptr;
    std::unique_ptr<PlasmaEngine> m_pEngine;
    // When the frame-rate text shows, as in the portable painter.
    FrameRateLabel m_rate;
    int m_nFontAscent = 0;
};

}  // namespace vt::hack
