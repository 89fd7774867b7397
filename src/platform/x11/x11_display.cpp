// The X11 display services (what they do and lack: x11_display.h).
#include "platform/x11/x11_display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cstdio>
#include <strings.h>
#include <vector>

#include "platform/common/blit_clip.h"
#include "platform/common/dib_format.h"
#include "platform/common/gdi_objects.h"
#include "platform/x11/x11_colour_map.h"
#include "platform/x11/x11_convert.h"
#include "platform/x11/x11_frame_blocks.h"
#include "platform/x11/x11_frame_target.h"
#include "platform/x11/x11_randr.h"
#include "platform/x11/x11_screen_image.h"

namespace vt {

namespace {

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
};

using Objects = GdiObjects<DcData, BitmapData>;

uintptr_t Id(const void* handle) { return reinterpret_cast<uintptr_t>(handle); }

PixelView ViewOf(BitmapData& bitmap) {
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

}  // namespace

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
    bool GetFromScreen(const PixelView& target, const BlitRect& r);
};

const PixelConverter* X11Display::State::ConverterFor(const PixelLayout& source,
                                                      const PixelLayout& target) {
    for (auto& c : converters)
        if (c->IsFor(source, target)) return c.get();
    // A run meets two or three pairs; past a handful, reuse the oldest slot.
    if (converters.size() >= 8) converters.erase(converters.begin());
    auto converter = std::make_unique<PixelConverter>();
    const bool ready = target == LAYOUT_PALETTE8
                           ? converter->PrepareToPalette(source, colours->PixelOf555())
                           : converter->Prepare(source, target);
    if (!ready) return nullptr;
    converters.push_back(std::move(converter));
    return converters.back().get();
}

// Frames go out at the display's refresh rate: an unpaced loop strobes the picture at hundreds
// of frames per second (a hazard to people sensitive to flashing light) and holds a core for
// pictures nobody can see. A frame shown less than one period after the one before waits for
// the next period boundary; a machine slower than the display never waits, and a late frame
// starts the count of periods anew from itself.
bool X11Display::State::PutToScreen(const DcData& dc, const PixelView& source, const BlitRect& r) {
    if (PutBlockToScreen(dc, source, r)) return true;
    const PixelConverter* converter = ConverterFor(source.layout, ScreenLayout());
    if (!converter || !image->Ensure(r.w, r.h, rootWidth, rootHeight)) return false;
    if (pacing) WaitForShowTime(pacer, *clock);
    const X11FrameTarget::Place place = target->Resolve();
    BlitRect at = r;
    at.dx -= place.x;
    at.dy -= place.y;
    return image->Put(place.drawable, dc.gc, source, at, *converter, colours->SwapBytes());
}

// A frame whose pixels lie in a block shared with the server, top row first, in the screen's
// own layout and byte order, goes out as it is: the server reads the frame buffer itself, and
// nothing is converted or copied on our side. XSync returns once the server has read it, so
// the next frame drawn into the block cannot show half-way.
bool X11Display::State::PutBlockToScreen(const DcData& dc, const PixelView& source,
                                         const BlitRect& r) {
    if (!(source.layout == ScreenLayout()) || colours->SwapBytes() || source.step <= 0) return false;
    XImage* frame = blocks->ImageOver(source.top, source.width, source.height, source.step);
    if (!frame) return false;
    if (pacing) WaitForShowTime(pacer, *clock);
    const X11FrameTarget::Place place = target->Resolve();
    XShmPutImage(display, place.drawable, dc.gc, frame, r.sx, r.sy, r.dx - place.x, r.dy - place.y,
                 static_cast<unsigned>(r.w), static_cast<unsigned>(r.h), False);
    XSync(display, False);
    ++directPuts;
    return true;
}

bool X11Display::State::GetFromScreen(const PixelView& target, const BlitRect& r) {
    // A colour map's cells can change at any time: its converter is made for each copy.
    PixelConverter fromPalette;
    const PixelConverter* converter =
        ScreenLayout() == LAYOUT_PALETTE8
            ? (fromPalette.PrepareFromPalette(colours->CellColours(), target.layout) ? &fromPalette
                                                                                     : nullptr)
            : ConverterFor(ScreenLayout(), target.layout);
    return converter && vt::GetFromScreen(display, root, ScreenLayout(), colours->SwapBytes(),
                                          *converter, target, r);
}

// ---- construction ----

X11Display::X11Display(_XDisplay* display) : m_pState(std::make_unique<State>()) {
    State& s = *m_pState;
    // What a new memory DC holds: one black pixel, as GDI's 1x1 default bitmap.
    s.objects.Stock().data = {LAYOUT_8888, 1, 1, 4, true, std::make_unique<uint8_t[]>(4)};
    s.display = display;
    if (!display) return;
    s.screen = DefaultScreen(display);
    s.root = RootWindow(display, s.screen);
    s.colours = std::make_unique<X11ColourMap>(display, s.screen);
    s.image = std::make_unique<X11ScreenImage>(display, DefaultVisual(display, s.screen),
                                               DefaultDepth(display, s.screen),
                                               XShmQueryExtension(display));
    s.blocks = std::make_unique<X11FrameBlocks>(display, DefaultVisual(display, s.screen),
                                                DefaultDepth(display, s.screen),
                                                XShmQueryExtension(display));
    s.target = std::make_unique<X11FrameTarget>(display, s.screen);
    s.randr = std::make_unique<X11Randr>(display);
    s.MeasureRoot();
    s.MeasureRefresh();
}

X11Display::~X11Display() {
    State& s = *m_pState;
    if (!s.display) return;
    s.image.reset();
    s.blocks.reset();
    s.colours.reset();
    s.objects.ForEachDc([&](uintptr_t, Objects::Dc& dc) {
        if (dc.data.gc) XFreeGC(s.display, dc.data.gc);
    });
    XSync(s.display, False);
}

void X11Display::SetPacing(bool on) {
    if (on && !m_pState->pacing) m_pState->pacer.Restart();
    m_pState->pacing = on;
}
void X11Display::SetPaceClock(PaceClock* clock) {
    m_pState->clock = clock ? clock : &m_pState->monotonic;
    m_pState->pacer.Restart();
}
double X11Display::RefreshRate() const { return m_pState->refreshHz; }
bool X11Display::UsesSharedMemory() const { return m_pState->image && m_pState->image->UsesSharedMemory(); }

// ---- frame memory ----

void* X11Display::AllocFrameBlock(size_t bytes) {
    State& s = *m_pState;
    return s.blocks ? s.blocks->Alloc(bytes) : nullptr;
}

void X11Display::FreeFrameBlock(void* block) {
    if (m_pState->blocks) m_pState->blocks->Free(block);
}

int X11Display::FrameBlockSegment(const void* pointer) const {
    return m_pState->blocks ? m_pState->blocks->SegmentOf(pointer) : -1;
}

int64_t X11Display::DirectPuts() const { return m_pState->directPuts; }

X11FrameTarget* X11Display::FrameTarget() { return m_pState->target.get(); }

// ---- device contexts ----

HDC X11Display::CreateDCA(const char* driver, const char*, const char*, const void*) {
    State& s = *m_pState;
    if (!s.display || !driver || strcasecmp(driver, "DISPLAY") != 0) return nullptr;
    DcData dc;
    XGCValues values{};
    values.subwindow_mode = IncludeInferiors;  // draw over the windows, not under them
    values.graphics_exposures = False;
    dc.gc = XCreateGC(s.display, s.root, GCSubwindowMode | GCGraphicsExposures, &values);
    if (!dc.gc) return nullptr;
    if (XFontStruct* font = XQueryFont(s.display, XGContextFromGC(dc.gc))) {
        dc.ascent = font->ascent;
        XFreeFontInfo(nullptr, font, 1);
    }
    XSetForeground(s.display, dc.gc, s.colours->PixelOf(0));
    s.MeasureRoot();
    return reinterpret_cast<HDC>(s.objects.AddDc(false, dc));
}

int X11Display::GetDeviceCaps(HDC handle, int index) {
    State& s = *m_pState;
    const Objects::Dc* dc = s.objects.FindDc(Id(handle));
    if (!dc) return 0;
    if (dc->memory && !s.display) return 0;  // no screen to be compatible with
    switch (index) {
    case HORZRES: s.MeasureRoot(); return s.rootWidth;
    case VERTRES: s.MeasureRoot(); return s.rootHeight;
    case BITSPIXEL: {
        // Both 16-bit formats report 16 (GetNearestColor tells them apart); depth 24 is
        // stored in 32-bit pixels but reported as the 24 bits of colour it holds.
        const int depth = DefaultDepth(s.display, s.screen);
        return depth == 15 ? 16 : depth;
    }
    default: return 0;
    }
}

COLORREF X11Display::GetNearestColor(HDC handle, COLORREF colour) {
    State& s = *m_pState;
    if (!s.objects.FindDc(Id(handle)) || !s.display) return 0xFFFFFFFF;  // CLR_INVALID
    return s.colours->Nearest(colour);
}

BOOL X11Display::DeleteDC(HDC handle) {
    State& s = *m_pState;
    Objects::Dc* dc = s.objects.FindDc(Id(handle));
    if (!dc) return FALSE;
    if (dc->data.gc) XFreeGC(s.display, dc->data.gc);
    s.objects.DeleteDc(Id(handle));  // a bitmap it held lives on, unselected
    return TRUE;
}

HDC X11Display::CreateCompatibleDC(HDC handle) {
    State& s = *m_pState;
    if (handle && !s.objects.FindDc(Id(handle))) return nullptr;
    return reinterpret_cast<HDC>(s.objects.AddDc(true));
}

// ---- bitmaps ----

HBITMAP X11Display::CreateDIBSection(HDC handle, const BITMAPINFO* info, UINT usage, void** bits,
                                     void* section, DWORD) {
    State& s = *m_pState;
    if (bits) *bits = nullptr;
    // The DC only matters for palette DIBs, which we don't make; a missing one is fine.
    if (handle && !s.objects.FindDc(Id(handle))) return nullptr;
    if (!info || usage != DIB_RGB_COLORS) return nullptr;
    if (section) {
        s.Unsupported(FILE_MAPPING, "a DIB section in a file mapping");
        return nullptr;
    }
    const DibFormat format = DescribeDib(*info);
    if (!format.HasPixels() || info->bmiHeader.biPlanes != 1) return nullptr;
    BitmapData bitmap{format.layout, format.width, format.rows, static_cast<long>(format.stride),
                      !format.bottomUp, nullptr};
    bitmap.pixels.reset(new (std::nothrow) uint8_t[static_cast<size_t>(format.Bytes())]());
    if (!bitmap.pixels) return nullptr;
    if (bits) *bits = bitmap.pixels.get();
    return reinterpret_cast<HBITMAP>(s.objects.AddBitmap(std::move(bitmap)));
}

HBITMAP X11Display::SelectObject(HDC handle, HBITMAP bitmap) {
    uintptr_t previous = 0;
    if (m_pState->objects.Select(Id(handle), Id(bitmap), &previous) != GdiVerdict::Done)
        return nullptr;
    return reinterpret_cast<HBITMAP>(previous);
}

BOOL X11Display::DeleteObject(HBITMAP handle) {
    // Like GDI, a bitmap still selected into a DC is not deleted: the DC would be left
    // drawing into freed memory.
    return m_pState->objects.DeleteBitmap(Id(handle)) == GdiVerdict::Done ? TRUE : FALSE;
}

// ---- copies ----

BOOL X11Display::BitBlt(HDC dstHandle, int x, int y, int cx, int cy, HDC srcHandle, int x1, int y1,
                        DWORD rop) {
    State& s = *m_pState;
    Objects::Dc* dst = s.objects.FindDc(Id(dstHandle));
    Objects::Dc* src = s.objects.FindDc(Id(srcHandle));
    if (!dst || !src) return FALSE;
    if (rop != SRCCOPY) {
        s.Unsupported(RASTER_OPERATION, "a raster operation other than SRCCOPY");
        return FALSE;
    }
    if (cx < 0 || cy < 0) {
        s.Unsupported(MIRRORED_BLT, "a mirrored BitBlt");
        return FALSE;
    }
    Objects::Bitmap* to = s.objects.SurfaceOf(*dst);
    Objects::Bitmap* from = s.objects.SurfaceOf(*src);
    if (!dst->memory || !src->memory) s.MeasureRoot();
    const int dw = to ? to->data.width : s.rootWidth, dh = to ? to->data.height : s.rootHeight;
    const int sw = from ? from->data.width : s.rootWidth, sh = from ? from->data.height : s.rootHeight;
    BlitRect r;
    if (!ClipBlit(x, y, x1, y1, cx, cy, dw, dh, sw, sh, r)) return TRUE;  // nothing to copy

    if (!to && !from) {
        XCopyArea(s.display, s.root, s.root, dst->data.gc, r.sx, r.sy, static_cast<unsigned>(r.w),
                  static_cast<unsigned>(r.h), r.dx, r.dy);
        XSync(s.display, False);
        return TRUE;
    }
    if (!to) return s.PutToScreen(dst->data, ViewOf(from->data), r) ? TRUE : FALSE;
    if (!from) return s.GetFromScreen(ViewOf(to->data), r) ? TRUE : FALSE;

    const PixelView source = ViewOf(from->data), target = ViewOf(to->data);
    if (from == to) {
        MoveWithin(target, r);
        return TRUE;
    }
    const PixelConverter* converter = s.ConverterFor(source.layout, target.layout);
    if (!converter) return FALSE;
    ConvertRect(*converter, source, target, r);
    return TRUE;
}

int X11Display::StretchDIBits(HDC handle, int xDest, int yDest, int destWidth, int destHeight,
                              int xSrc, int ySrc, int srcWidth, int srcHeight, const void* bits,
                              const BITMAPINFO* info, UINT usage, DWORD rop) {
    State& s = *m_pState;
    Objects::Dc* dc = s.objects.FindDc(Id(handle));
    if (!dc || !bits || !info || usage != DIB_RGB_COLORS) return 0;
    if (rop != SRCCOPY) {
        s.Unsupported(RASTER_OPERATION, "a raster operation other than SRCCOPY");
        return 0;
    }
    if (destWidth != srcWidth || destHeight != srcHeight || srcWidth <= 0 || srcHeight <= 0) {
        s.Unsupported(SCALED_STRETCH, "a scaled, mirrored or empty StretchDIBits");
        return 0;
    }
    const DibFormat format = DescribeDib(*info);
    if (!format.HasPixels()) return 0;
    // The source is read at the DIB stride, top row first or last as the header says; the
    // caller's buffer holds the rows the header declares, and nothing past them is read.
    PixelView source;
    source.layout = format.layout;
    source.width = format.width;
    source.height = format.rows;
    source.step = static_cast<long>(format.RowStep());
    source.top = static_cast<uint8_t*>(const_cast<void*>(bits)) + format.RowOffset(0);
    const int64_t top = format.SourceTop(ySrc, srcHeight);

    BlitRect r;
    if (Objects::Bitmap* to = s.objects.SurfaceOf(*dc)) {
        const PixelView target = ViewOf(to->data);
        if (ClipBlit(xDest, yDest, xSrc, top, srcWidth, srcHeight, target.width, target.height,
                     source.width, source.height, r)) {
            const PixelConverter* converter = s.ConverterFor(source.layout, target.layout);
            if (!converter) return 0;
            ConvertRect(*converter, source, target, r);
        }
        return srcHeight;
    }
    if (dc->memory) return 0;
    if (!ClipBlit(xDest, yDest, xSrc, top, srcWidth, srcHeight, s.rootWidth, s.rootHeight,
                  source.width, source.height, r))
        return srcHeight;  // all of it off the screen or outside the picture: nothing to do
    return s.PutToScreen(dc->data, source, r) ? srcHeight : 0;
}

// ---- display settings ----

// X cannot change the depth of a running server: the size is what switches, and the depth
// stays the server's whatever the caller asks for (the program measures the screen after the
// switch, so it builds for the depth that really is). No mode asks for the one the session
// started with; a mode without a size keeps the size in force.
LONG X11Display::ChangeDisplaySettingsA(DEVMODEA* mode, DWORD) {
    State& s = *m_pState;
    if (!s.display) return DISP_CHANGE_FAILED;
    if (!s.randr->Available()) {
        s.Unsupported(NO_RANDR, "changing the display mode without XRandR 1.2");
        return DISP_CHANGE_FAILED;
    }
    s.MeasureRoot();
    int width = mode ? s.rootWidth : s.randr->StartWidth(s.rootWidth);
    int height = mode ? s.rootHeight : s.randr->StartHeight(s.rootHeight);
    if (mode && (mode->dmFields & DM_PELSWIDTH)) width = static_cast<int>(mode->dmPelsWidth);
    if (mode && (mode->dmFields & DM_PELSHEIGHT)) height = static_cast<int>(mode->dmPelsHeight);
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return DISP_CHANGE_BADMODE;

    const X11Randr::Result result = s.randr->Switch(width, height, s.rootWidth, s.rootHeight);
    if (result == X11Randr::Result::NoSuchMode) return DISP_CHANGE_BADMODE;
    s.MeasureRoot();
    s.MeasureRefresh();
    return result == X11Randr::Result::Switched ? DISP_CHANGE_SUCCESSFUL : DISP_CHANGE_FAILED;
}

// ---- text ----

COLORREF X11Display::SetTextColor(HDC handle, COLORREF colour) {
    State& s = *m_pState;
    Objects::Dc* dc = s.objects.FindDc(Id(handle));
    if (!dc) return 0xFFFFFFFF;  // CLR_INVALID
    const COLORREF previous = dc->data.textColour;
    dc->data.textColour = colour & 0x00FFFFFF;
    if (dc->data.gc) XSetForeground(s.display, dc->data.gc, s.colours->PixelOf(dc->data.textColour));
    return previous;
}

int X11Display::SetBkMode(HDC handle, int mode) {
    Objects::Dc* dc = m_pState->objects.FindDc(Id(handle));
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    const int previous = dc->data.bkMode;
    dc->data.bkMode = mode;
    return previous;
}

BOOL X11Display::TextOutA(HDC handle, int x, int y, const char* text, int length) {
    State& s = *m_pState;
    Objects::Dc* dc = s.objects.FindDc(Id(handle));
    if (!dc || length < 0 || (length > 0 && !text)) return FALSE;
    if (dc->memory) {
        s.Unsupported(TEXT_IN_MEMORY, "text on a memory DC");
        return FALSE;
    }
    if (length == 0) return TRUE;
    // Text goes where the frames go, so that it shows over them under a compositor too.
    const X11FrameTarget::Place place = s.target->Resolve();
    const int baseline = y + dc->data.ascent - place.y;
    if (dc->data.bkMode == TRANSPARENT) {
        XDrawString(s.display, place.drawable, dc->data.gc, x - place.x, baseline, text, length);
    } else {
        XSetBackground(s.display, dc->data.gc, s.colours->PixelOf(0xFFFFFF));
        XDrawImageString(s.display, place.drawable, dc->data.gc, x - place.x, baseline, text, length);
    }
    XFlush(s.display);
    return TRUE;
}

}  // namespace vt
