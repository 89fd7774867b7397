// The simulated display's GDI objects: device contexts, DIB sections, the copies between them
// and the screen, and text output.
//
// Implements: CreateDCA, CreateCompatibleDC, DeleteDC, CreateDIBSection, SelectObject,
// DeleteObject, BitBlt, StretchDIBits, SetTextColor, SetBkMode, TextOutA, and the paint DCs of
// the window half. The headers, the object rules and the source rows are platform/common's;
// every breach of GDI's rules is recorded as a fault and answered as GDI would (a selected
// bitmap is not deleted; a DC deleted with its bitmap selected frees the DC only).
// Lacks: see sim_display.h; besides, copies to or from a paint DC are refused as faults.
#include <string>

#include "platform/common/dib_format.h"
#include "platform/sim/sim_display.h"

namespace vt::sim {

namespace {

// No DIB larger than this is made: a test that asks for one has a fault of its own.
constexpr int64_t kMaxDibBytes = int64_t{256} << 20;

uintptr_t Id(const void* handle) { return reinterpret_cast<uintptr_t>(handle); }

// Why the desktop refuses a header (malformed, or a layout it cannot read); nullptr if it takes it.
const char* HeaderFault(const BITMAPINFO& info, const DibFormat& format) {
    const BITMAPINFOHEADER& h = info.bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || !format.sane) return "malformed bitmap header";
    if (!format.HasPixels() && !format.HasPalette()) return "bitmap layout not supported";
    return nullptr;
}

}  // namespace

// ---- lookups ----

SimDisplay::Objects::Dc* SimDisplay::FindDc(HDC dc) { return m_objects.FindDc(Id(dc)); }

bool SimDisplay::SurfaceOf(HDC dc, PixelView* out) {
    Objects::Dc* d = FindDc(dc);
    if (!d) {
        m_log.Fault("a copy names an unknown or deleted DC");
        return false;
    }
    if (d->data.paint) {
        m_log.Fault("copies to or from a paint DC are not simulated");
        return false;
    }
    *out = d->memory ? m_objects.SurfaceOf(*d)->data.view : ScreenView();
    return true;
}

// ================= device contexts =================

// Logged: initData; texts driver, device, output.
HDC SimDisplay::CreateDCA(const char* driver, const char* device, const char* output,
                          const void* initData) {
    m_log.Record(Op::CreateDCA, driver, device, output, initData);
    if (m_log.ShouldFail(Op::CreateDCA)) return nullptr;
    if (!driver || std::string(driver) != "DISPLAY" || device || output || initData) {
        m_log.Fault("CreateDCA: only (\"DISPLAY\", null, null, null) is simulated");
        return nullptr;
    }
    return reinterpret_cast<HDC>(m_objects.AddDc(false));
}

BOOL SimDisplay::DeleteDC(HDC dc) {
    m_log.Record(Op::DeleteDC, dc);
    if (const Objects::Dc* d = FindDc(dc); d && d->data.paint) {
        m_log.Fault("DeleteDC on a paint DC (EndPaint frees it)");
        return FALSE;
    }
    switch (m_objects.DeleteDc(Id(dc))) {
        case GdiVerdict::Done: return TRUE;
        case GdiVerdict::HeldABitmap:
            // The program must select the old bitmap back first; the bitmap is left unselected.
            m_log.Fault("DeleteDC on a memory DC that still holds its bitmap");
            return TRUE;
        default: m_log.Fault("DeleteDC on an unknown or already deleted DC"); return FALSE;
    }
}

HDC SimDisplay::CreateCompatibleDC(HDC dc) {
    m_log.Record(Op::CreateCompatibleDC, dc);
    if (m_log.ShouldFail(Op::CreateCompatibleDC)) return nullptr;
    if (dc && !FindDc(dc)) {
        m_log.Fault("CreateCompatibleDC on an unknown DC");
        return nullptr;
    }
    return reinterpret_cast<HDC>(m_objects.AddDc(true));
}

HDC SimDisplay::OpenPaintDC() { return reinterpret_cast<HDC>(m_objects.AddDc(false, {true})); }

bool SimDisplay::ClosePaintDC() {
    uintptr_t innermost = 0;  // handles grow: the last paint DC met is the newest
    m_objects.ForEachDc([&](uintptr_t handle, const Objects::Dc& d) {
        if (d.data.paint) innermost = handle;
    });
    return innermost && m_objects.DeleteDc(innermost) == GdiVerdict::Done;
}

// ================= bitmaps =================

// Logged: dc, width, height, bit count, usage, section, offset.
HBITMAP SimDisplay::CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits,
                                     void* section, DWORD offset) {
    m_log.Record(Op::CreateDIBSection, dc, info ? info->bmiHeader.biWidth : 0,
                 info ? info->bmiHeader.biHeight : 0, info ? info->bmiHeader.biBitCount : 0,
                 usage, section, offset);
    if (bits) *bits = nullptr;
    if (m_log.ShouldFail(Op::CreateDIBSection)) return nullptr;
    if (!info || !bits || usage != DIB_RGB_COLORS || section || (dc && !FindDc(dc))) {
        m_log.Fault("CreateDIBSection: only DIB_RGB_COLORS bitmaps in memory, with a pixel pointer");
        return nullptr;
    }
    const DibFormat format = DescribeDib(*info);
    if (const char* why = HeaderFault(*info, format)) {
        m_log.Fault(std::string("CreateDIBSection: ") + why);
        return nullptr;
    }
    if (format.HasPalette()) {
        m_log.Fault("CreateDIBSection: palette DIB sections are not simulated");
        return nullptr;
    }
    if (format.Bytes() > kMaxDibBytes) {
        m_log.Fault("CreateDIBSection: bitmap too large for the simulated desktop");
        return nullptr;
    }
    BitmapData bitmap;
    bitmap.pixels.reset(new uint8_t[static_cast<size_t>(format.Bytes())]());
    bitmap.view = {bitmap.pixels.get(), format, nullptr};
    *bits = bitmap.pixels.get();
    return reinterpret_cast<HBITMAP>(m_objects.AddBitmap(std::move(bitmap)));
}

HBITMAP SimDisplay::SelectObject(HDC dc, HBITMAP bitmap) {
    m_log.Record(Op::SelectObject, dc, bitmap);
    if (m_log.ShouldFail(Op::SelectObject)) return nullptr;
    uintptr_t previous = 0;
    switch (m_objects.Select(Id(dc), Id(bitmap), &previous)) {
        case GdiVerdict::Done: return reinterpret_cast<HBITMAP>(previous);
        case GdiVerdict::HeldElsewhere:
            m_log.Fault("SelectObject: the bitmap is already selected into another DC");
            return nullptr;
        default:
            m_log.Fault("SelectObject: a bitmap is selected into a memory DC, both alive");
            return nullptr;
    }
}

BOOL SimDisplay::DeleteObject(HBITMAP bitmap) {
    m_log.Record(Op::DeleteObject, bitmap);
    switch (m_objects.DeleteBitmap(Id(bitmap))) {
        case GdiVerdict::Done: return TRUE;
        case GdiVerdict::StillSelected:
            m_log.Fault("DeleteObject on a bitmap still selected into a DC (refused)");
            return FALSE;
        default: m_log.Fault("DeleteObject on an unknown or already deleted bitmap"); return FALSE;
    }
}

// ================= copies =================

BOOL SimDisplay::BitBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int x1, int y1,
                        DWORD rop) {
    m_log.Record(Op::BitBlt, dst, x, y, cx, cy, src, x1, y1, rop);
    if (m_log.ShouldFail(Op::BitBlt)) return FALSE;
    if (rop != SRCCOPY || cx < 0 || cy < 0) {
        m_log.Fault("BitBlt: only SRCCOPY without mirroring is simulated");
        return FALSE;
    }
    PixelView to{}, from{};
    if (!SurfaceOf(dst, &to) || !SurfaceOf(src, &from)) return FALSE;
    CopyPixels(to, x, y, from, x1, y1, cx, cy);
    return TRUE;
}

// Logged: dc, the eight coordinates, bits, the header's bit count, usage, rop.
int SimDisplay::StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight,
                              int xSrc, int ySrc, int srcWidth, int srcHeight, const void* bits,
                              const BITMAPINFO* info, UINT usage, DWORD rop) {
    m_log.Record(Op::StretchDIBits, dc, xDest, yDest, destWidth, destHeight, xSrc, ySrc, srcWidth,
                 srcHeight, bits, info ? info->bmiHeader.biBitCount : 0, usage, rop);
    if (m_log.ShouldFail(Op::StretchDIBits)) return 0;
    if (!bits || !info || usage != DIB_RGB_COLORS || rop != SRCCOPY) {
        m_log.Fault("StretchDIBits: pixels, a header, DIB_RGB_COLORS and SRCCOPY are needed");
        return 0;
    }
    if (srcWidth != destWidth || srcHeight != destHeight || destWidth < 0 || destHeight < 0) {
        m_log.Fault("StretchDIBits: scaling and mirroring are not simulated");
        return 0;
    }
    const DibFormat format = DescribeDib(*info);
    if (const char* why = HeaderFault(*info, format)) {
        m_log.Fault(std::string("StretchDIBits: ") + why);
        return 0;
    }
    PixelView to{};
    if (!SurfaceOf(dc, &to)) return 0;
    m_lastStretch = DibSource{bits, *info};

    // The rows are read at the standard stride, and only the rows the header declares: the
    // program's buffer must hold that much, and nothing beyond it is touched.
    const PixelView from{static_cast<uint8_t*>(const_cast<void*>(bits)), format, info->bmiColors};
    CopyPixels(to, xDest, yDest, from, xSrc, static_cast<int>(format.SourceTop(ySrc, srcHeight)),
               srcWidth, srcHeight);
    return srcHeight;  // the scan lines copied
}

// ================= text =================

COLORREF SimDisplay::SetTextColor(HDC dc, COLORREF colour) {
    m_log.Record(Op::SetTextColor, dc, colour);
    Objects::Dc* d = FindDc(dc);
    if (!d) {
        m_log.Fault("SetTextColor on an unknown DC");
        return 0xFFFFFFFF;  // CLR_INVALID
    }
    const COLORREF previous = d->data.textColour;
    d->data.textColour = colour;
    return previous;
}

int SimDisplay::SetBkMode(HDC dc, int mode) {
    m_log.Record(Op::SetBkMode, dc, mode);
    Objects::Dc* d = FindDc(dc);
    if (!d) {
        m_log.Fault("SetBkMode on an unknown DC");
        return 0;
    }
    const int previous = d->data.bkMode;
    d->data.bkMode = mode;
    return previous;
}

// Logged: dc, x, y, length; text the `length` characters.
BOOL SimDisplay::TextOutA(HDC dc, int x, int y, const char* text, int length) {
    const std::string shown = text && length > 0 ? std::string(text, static_cast<size_t>(length)) : "";
    m_log.Record(Op::TextOutA, dc, x, y, shown, length);
    if (m_log.ShouldFail(Op::TextOutA)) return FALSE;
    Objects::Dc* d = FindDc(dc);
    if (!d || (!text && length != 0) || length < 0) {
        m_log.Fault("TextOutA on an unknown DC or with a bad text");
        return FALSE;
    }
    m_textOuts.push_back({dc, x, y, shown, d->data.textColour, d->data.bkMode});
    return TRUE;
}

}  // namespace vt::sim
