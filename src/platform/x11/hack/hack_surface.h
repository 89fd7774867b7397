// Where velvettide's frames meet its window: the layout of the window's own pixels (whatever
// TrueColor visual and depth the window has, not only the screen's default), the memory the
// frame buffer's pixels live in, and the put of each frame.
//
//   implements: the screen's default visual, TrueColor or colour-mapped as the display side
//               knows it (x11_colour_map); TrueColor visuals of any other depth the server
//               offers (24 beside the default, 32-bit ARGB, 16, 15), in their own masks and
//               bits per pixel; frame pixels in a block shared with the server in the window's
//               visual and depth (x11_frame_blocks), so a frame in the window's own layout
//               goes out as a bare XShmPutImage, no conversion and no copy; otherwise (another
//               layout, a stride the server reads otherwise, MIT-SHM refused, a byte order to
//               swap) converted into the screen image and put from there, as the saver does;
//               windows with an alpha channel (32-bit ARGB) get every pixel opaque
//   lacks:      colour-mapped visuals other than the screen's default (the window refuses
//               them); DirectColor ones other than the default
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "display/frame_buffer.h"
#include "platform/x11/x11_colour_map.h"
#include "platform/x11/x11_convert.h"
#include "platform/x11/x11_frame_blocks.h"
#include "platform/x11/x11_screen_image.h"

namespace vt::hack {

// The layout of pixels of `visual` at `depth`: its masks and the bits per pixel the server
// stores that depth in; an unusable layout for a visual that is not TrueColor.
PixelLayout LayoutOfVisual(Display* display, const Visual* visual, int depth);

class HackSurface {
public:
    HackSurface(Display* display, Window window, Visual* visual, int depth);
    ~HackSurface();
    HackSurface(const HackSurface&) = delete;
    HackSurface& operator=(const HackSurface&) = delete;

    // The window's pixels.
    const PixelLayout& Layout() const { return m_layout; }
    // Prepares the copies from frames of `bufferLayout`; false when the window's pixels are
    // ones they cannot be converted to.
    bool PrepareFor(const PixelLayout& bufferLayout);
    // The window pixel of a colour given as 0x00RRGGBB (the frame-rate text's white).
    unsigned long PixelOfRgb(uint32_t rgb) const;

    // The frame the frames are drawn in, width x height at `depth`, in place of the one
    // before: its pixels in a block the server reads as it lies (ordinary memory where the
    // server gives none), cleared. Null when there is no memory for it.
    FrameBuffer* NewFrame(int width, int height, int32_t depth);
    // Puts the whole frame on the window at (0, 0) and returns once the server has read it.
    bool Put(FrameBuffer& frame, GC gc);
    // Frames that went out as they lay in their block (for tests and the benchmark's log).
    long DirectPuts() const { return m_nDirectPuts; }

private:
    // Makes the converting way's image big enough for frames of width x height.
    bool Ensure(int width, int height);
    bool PutDirect(const FrameBuffer& frame, GC gc);
    // The frame and its pixels go.
    void ReleasePixels();

    Display* m_pDisplay;
    Window m_window;
    std::optional<X11ColourMap> m_colours;  // the screen's default visual only
    PixelLayout m_layout;
    bool m_bSwapBytes = false;
    uint32_t m_alphaBits = 0;  // bits of a 32-bit pixel outside the colour masks
    X11FrameBlocks m_blocks;
    // The frame's pixels: a block of m_blocks, or else of the heap. After the blocks, so
    // that the frame goes before them.
    struct HeapFree {
        void operator()(uint8_t* pixels) const;
    };
    void* m_pSharedPixels = nullptr;
    std::unique_ptr<uint8_t, HeapFree> m_pHeapPixels;
    std::unique_ptr<FrameBuffer> m_pFrame;
    X11ScreenImage m_image;
    PixelConverter m_converter;
    long m_nDirectPuts = 0;
};

}  // namespace vt::hack
