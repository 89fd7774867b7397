// What the X11 display services hold, shared by their two files: x11_display.cpp (the
// object, DCs, bitmaps, display settings, text) and x11_display_copies.cpp (copies and puts).
// Private to the backend: nothing outside these two files includes it.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/common/blit_clip.h"
#include "platform/common/dib_format.h"
#include "platform/common/gdi_objects.h"
#include "platform/x11/x11_colour_map.h"
#include "platform/x11/x11_convert.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_frame_blocks.h"
#include "platform/x11/x11_frame_target.h"
#include "platform/x11/x11_monotonic_clock.h"
#include "platform/x11/x11_randr.h"
#include "platform/x11/x11_screen_image.h"

namespace vt {

namespace x11display {

struct DcData {
    GC gc = nullptr;  // the screen DC's: drawing on the root, over every window
    int ascent = 0;   // of the GC's default font: TextOutA's y is the text's top
    COLORREF textColour = 0;
    int bkMode = OPAQUE;
};

struct BitmapData {
    PixelLayout layout;
    int width = 0;
    int height = 0;
    long stride = 0;  // bytes from one stored row to the next
    bool topDown = false;
    std::unique_ptr<uint8_t[]> pixels;
    // Last filled from a screen whose server had no pixels to give (a rootless Xwayland): the
    // bitmap holds no picture of it, and putting it on the screen draws nothing. Any copy into
    // it through these services clears it; pixels written through the section's own pointer
    // are not seen.
    bool noScreenPicture = false;
};

using Objects = GdiObjects<DcData, BitmapData>;

inline uintptr_t Id(const void* handle) { return reinterpret_cast<uintptr_t>(handle); }

inline PixelView ViewOf(BitmapData& bitmap) {
    PixelView view;
    view.width = bitmap.width;
    view.height = bitmap.height;
    view.layout = bitmap.layout;
    view.step = bitmap.topDown ? bitmap.stride : -bitmap.stride;
    view.top = bitmap.pixels.get() + (bitmap.topDown ? 0 : (bitmap.height - 1) * bitmap.stride);
    return view;
}

// The kinds of request this backend says once that it does not do.
enum Unsupported : unsigned {
    FILE_MAPPING = 1u << 0,
    RASTER_OPERATION = 1u << 1,
    SCALED_STRETCH = 1u << 2,
    NO_RANDR = 1u << 3,
    TEXT_IN_MEMORY = 1u << 4,
    MIRRORED_BLT = 1u << 5,
};


}  // namespace x11display

using namespace x11display;

// ---- backend state: everything this backend holds, in one place ----

struct X11Display::State {
    Display* display = nullptr;
    int screen = 0;
    Window root = 0;
    int rootWidth = 0;
    int rootHeight = 0;
    // With a display only: the screen's colours, the image frames go out through, the modes.
    std::unique_ptr<X11ColourMap> colours;
    std::unique_ptr<X11ScreenImage> image;
    std::unique_ptr<X11FrameBlocks> blocks;  // frame buffers' pixels, shared with the server
    std::unique_ptr<X11FrameTarget> target;  // the root, or a run's window under a compositor
    int64_t directPuts = 0;                  // frames that went out of their block as they were
    std::unique_ptr<X11Randr> randr;

    Objects objects;
    std::vector<std::unique_ptr<PixelConverter>> converters;  // one per pair of layouts met
    unsigned saidUnsupported = 0;

    // Pacing: each put waits for the refresh period after the one before.
    bool pacing = true;
    double refreshHz = DEFAULT_REFRESH_HZ;
    FramePacer pacer;
    MonotonicClock monotonic;
    PaceClock* clock = &monotonic;

    const PixelLayout& ScreenLayout() const { return colours->Layout(); }

    // Says once per kind that a call asked for something this backend doesn't do.
    void Unsupported(unsigned kind, const char* what) {
        if (saidUnsupported & kind) return;
        saidUnsupported |= kind;
        std::fprintf(stderr, "velvet-tide: X11 display: %s is not supported\n", what);
    }

    void MeasureRoot() {
        Window ignoredRoot;
        int x, y;
        unsigned width, height, border, rootDepth;
        if (XGetGeometry(display, root, &ignoredRoot, &x, &y, &width, &height, &border, &rootDepth)) {
            rootWidth = static_cast<int>(width);
            rootHeight = static_cast<int>(height);
        }
    }

    void MeasureRefresh() {
        refreshHz = UsableRefreshHz(randr->RefreshHz());
        pacer.SetPeriod(RefreshPeriodNs(refreshHz));
        pacer.Restart();  // a new mode, a new rhythm
    }

    const PixelConverter* ConverterFor(const PixelLayout& source, const PixelLayout& target);
    bool PutToScreen(const DcData& dc, const PixelView& source, const BlitRect& r);
    bool PutBlockToScreen(const DcData& dc, const PixelView& source, const BlitRect& r);
    ScreenRead GetFromScreen(const PixelView& target, const BlitRect& r);
};

}  // namespace vt
