// Copies and puts of the X11 display services (what they do and lack: x11_display.h): between
// memory bitmaps, from the screen, and onto it, converted or, for a frame block in the
// screen's own layout, as it is.
#include "platform/x11/x11_display_state.h"

namespace vt {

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
// starts the count of periods anew from itself. The wait comes once, before the way the frame
// goes out is chosen, so that no way of putting it can skip it.
bool X11Display::State::PutToScreen(const DcData& dc, const PixelView& source, const BlitRect& r) {
    if (pacing) WaitForShowTime(pacer, *clock);
    if (PutBlockToScreen(dc, source, r)) return true;
    const PixelConverter* converter = ConverterFor(source.layout, ScreenLayout());
    if (!converter || !image->Ensure(r.w, r.h, rootWidth, rootHeight)) return false;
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
    const X11FrameTarget::Place place = target->Resolve();
    XShmPutImage(display, place.drawable, dc.gc, frame, r.sx, r.sy, r.dx - place.x, r.dy - place.y,
                 static_cast<unsigned>(r.w), static_cast<unsigned>(r.h), False);
    XSync(display, False);
    ++directPuts;
    return true;
}

ScreenRead X11Display::State::GetFromScreen(const PixelView& target, const BlitRect& r) {
    // A colour map's cells can change at any time: its converter is made for each copy.
    PixelConverter fromPalette;
    const PixelConverter* converter =
        ScreenLayout() == LAYOUT_PALETTE8
            ? (fromPalette.PrepareFromPalette(colours->CellColours(), target.layout) ? &fromPalette
                                                                                     : nullptr)
            : ConverterFor(ScreenLayout(), target.layout);
    if (!converter) return ScreenRead::FAILED;
    return vt::GetFromScreen(display, root, ScreenLayout(), colours->SwapBytes(), *converter, target, r);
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
    // A copy of the screen that the server had no pixels for holds no picture of it: nothing
    // goes back, and the compositor that shows the windows repaints what ours covered itself.
    if (!to) return from->data.noScreenPicture || s.PutToScreen(dst->data, ViewOf(from->data), r) ? TRUE : FALSE;
    if (!from) {
        const ScreenRead read = s.GetFromScreen(ViewOf(to->data), r);
        to->data.noScreenPicture = read == ScreenRead::NO_PIXELS;
        return read == ScreenRead::FAILED ? FALSE : TRUE;
    }

    to->data.noScreenPicture = false;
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
        to->data.noScreenPicture = false;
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

}  // namespace vt
