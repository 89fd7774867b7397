// The X11 display services (what they do and lack: x11_display.h).
#include "platform/x11/x11_display.h"

#include <strings.h>

#include <cmath>

#include "platform/x11/x11_display_state.h"

namespace vt {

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
    case VREFRESH: return static_cast<int>(std::lround(s.refreshHz));  // what puts are paced to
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
