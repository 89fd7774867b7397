// The simulated display's GDI objects: device contexts, DIB sections, the copies between them
// and the screen, and text output.
//
// Implements: CreateDCA, CreateCompatibleDC, DeleteDC, CreateDIBSection, SelectObject,
// DeleteObject, BitBlt, StretchDIBits, SetTextColor, SetBkMode, TextOutA, and the paint DCs of
// the window half. Every breach of GDI's rules is recorded as a fault and answered as GDI would
// (a selected bitmap is not deleted; a DC deleted with its bitmap selected frees the DC only).
// Lacks: see sim_display.h; besides, copies to or from a paint DC are refused as faults.
#include <cstring>
#include <string>

#include "platform/sim/sim_display.h"

namespace vt::sim {

namespace {

// No DIB larger than this is made: a test that asks for one has a fault of its own.
constexpr int64_t kMaxDibBytes = int64_t{256} << 20;

uintptr_t Id(const void* handle) { return reinterpret_cast<uintptr_t>(handle); }

// The pixel format a bitmap header declares, or kFormatNone with the reason in *why.
int DibFormat(const BITMAPINFO& info, std::string* why) {
    const BITMAPINFOHEADER& h = info.bmiHeader;
    const DWORD* masks = info.bmiColors;
    auto masksAre = [&](DWORD r, DWORD g, DWORD b) {
        return masks[0] == r && masks[1] == g && masks[2] == b;
    };
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biWidth <= 0 || h.biHeight == 0) {
        *why = "malformed bitmap header";
        return kFormatNone;
    }
    if (h.biCompression == BI_RGB) {
        switch (h.biBitCount) {
            case 4: return kFormatIndex4;
            case 8: return kFormatIndex8;
            case 16: return kFormat555;
            case 24: return kFormat888;
            case 32: return kFormat8888;
        }
    } else if (h.biCompression == BI_BITFIELDS) {
        if (h.biBitCount == 16 && masksAre(0xF800, 0x07E0, 0x001F)) return kFormat565;
        if (h.biBitCount == 16 && masksAre(0x7C00, 0x03E0, 0x001F)) return kFormat555;
        if (h.biBitCount == 32 && masksAre(0xFF0000, 0x00FF00, 0x0000FF)) return kFormat8888;
    }
    *why = "bitmap layout not supported by the simulated desktop (" +
           std::to_string(h.biBitCount) + " bits, compression " + std::to_string(h.biCompression) + ")";
    return kFormatNone;
}

// The standard DIB stride: each row rounded up to a multiple of four bytes.
int64_t DibStride(const BITMAPINFOHEADER& h) {
    return (static_cast<int64_t>(h.biWidth) * h.biBitCount + 31) / 32 * 4;
}

}  // namespace

// ---- lookups ----

SimDisplay::Dc* SimDisplay::FindDc(HDC dc) {
    auto it = m_dcs.find(Id(dc));
    return it == m_dcs.end() ? nullptr : it->second.get();
}

SimDisplay::Bitmap* SimDisplay::FindBitmap(HBITMAP bitmap) {
    if (Id(bitmap) == m_stockHandle) return &m_stockBitmap;
    auto it = m_bitmaps.find(Id(bitmap));
    return it == m_bitmaps.end() ? nullptr : it->second.get();
}

bool SimDisplay::SurfaceOf(HDC dc, PixelView* out) {
    Dc* d = FindDc(dc);
    if (!d) {
        m_log.Fault("a copy names an unknown or deleted DC");
        return false;
    }
    switch (d->kind) {
        case DcKind::Display: *out = ScreenView(); return true;
        case DcKind::Memory: *out = FindBitmap(reinterpret_cast<HBITMAP>(d->bitmap))->view; return true;
        case DcKind::Paint: m_log.Fault("copies to or from a paint DC are not simulated"); return false;
    }
    return false;
}

HDC SimDisplay::NewDc(Dc dc) {
    const uintptr_t id = m_log.NewHandle();
    m_dcs[id] = std::make_unique<Dc>(dc);
    return reinterpret_cast<HDC>(id);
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
    return NewDc({DcKind::Display});
}

BOOL SimDisplay::DeleteDC(HDC dc) {
    m_log.Record(Op::DeleteDC, dc);
    Dc* d = FindDc(dc);
    if (!d) {
        m_log.Fault("DeleteDC on an unknown or already deleted DC");
        return FALSE;
    }
    if (d->kind == DcKind::Paint) {
        m_log.Fault("DeleteDC on a paint DC (EndPaint frees it)");
        return FALSE;
    }
    if (d->kind == DcKind::Memory && d->bitmap != m_stockHandle) {
        // The program must select the old bitmap back first; the bitmap is left unselected.
        m_log.Fault("DeleteDC on a memory DC that still holds its bitmap");
        FindBitmap(reinterpret_cast<HBITMAP>(d->bitmap))->selectedInto = 0;
    }
    m_dcs.erase(Id(dc));
    return TRUE;
}

HDC SimDisplay::CreateCompatibleDC(HDC dc) {
    m_log.Record(Op::CreateCompatibleDC, dc);
    if (m_log.ShouldFail(Op::CreateCompatibleDC)) return nullptr;
    if (dc && !FindDc(dc)) {
        m_log.Fault("CreateCompatibleDC on an unknown DC");
        return nullptr;
    }
    return NewDc({DcKind::Memory, m_stockHandle});
}

HDC SimDisplay::OpenPaintDC() { return NewDc({DcKind::Paint}); }

bool SimDisplay::ClosePaintDC() {
    for (auto it = m_dcs.rbegin(); it != m_dcs.rend(); ++it)
        if (it->second->kind == DcKind::Paint) {
            m_dcs.erase(std::next(it).base());
            return true;
        }
    return false;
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
    std::string why;
    const int format = DibFormat(*info, &why);
    if (format == kFormatNone || format == kFormatIndex4 || format == kFormatIndex8) {
        m_log.Fault("CreateDIBSection: " +
                    (why.empty() ? std::string("palette DIB sections are not simulated") : why));
        return nullptr;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const int64_t height = h.biHeight < 0 ? -int64_t{h.biHeight} : h.biHeight;
    const int64_t stride = DibStride(h);
    if (stride * height > kMaxDibBytes) {
        m_log.Fault("CreateDIBSection: bitmap too large for the simulated desktop");
        return nullptr;
    }
    auto bitmap = std::make_unique<Bitmap>();
    bitmap->pixels.reset(new uint8_t[static_cast<size_t>(stride * height)]());
    bitmap->view = {bitmap->pixels.get(), h.biWidth, static_cast<int>(height),
                    static_cast<int>(stride), format, h.biHeight > 0, nullptr};
    *bits = bitmap->pixels.get();
    const uintptr_t id = m_log.NewHandle();
    m_bitmaps[id] = std::move(bitmap);
    return reinterpret_cast<HBITMAP>(id);
}

HBITMAP SimDisplay::SelectObject(HDC dc, HBITMAP bitmap) {
    m_log.Record(Op::SelectObject, dc, bitmap);
    if (m_log.ShouldFail(Op::SelectObject)) return nullptr;
    Dc* d = FindDc(dc);
    Bitmap* b = FindBitmap(bitmap);
    if (!d || d->kind != DcKind::Memory || !b) {
        m_log.Fault("SelectObject: a bitmap is selected into a memory DC, both alive");
        return nullptr;
    }
    if (b != &m_stockBitmap && b->selectedInto && b->selectedInto != Id(dc)) {
        m_log.Fault("SelectObject: the bitmap is already selected into another DC");
        return nullptr;
    }
    const uintptr_t previous = d->bitmap;
    if (previous != m_stockHandle) FindBitmap(reinterpret_cast<HBITMAP>(previous))->selectedInto = 0;
    d->bitmap = Id(bitmap);
    if (b != &m_stockBitmap) b->selectedInto = Id(dc);
    return reinterpret_cast<HBITMAP>(previous);
}

BOOL SimDisplay::DeleteObject(HBITMAP bitmap) {
    m_log.Record(Op::DeleteObject, bitmap);
    if (Id(bitmap) == m_stockHandle) return TRUE;  // a stock object: nothing happens
    Bitmap* b = FindBitmap(bitmap);
    if (!b) {
        m_log.Fault("DeleteObject on an unknown or already deleted bitmap");
        return FALSE;
    }
    if (b->selectedInto) {
        m_log.Fault("DeleteObject on a bitmap still selected into a DC (refused)");
        return FALSE;
    }
    m_bitmaps.erase(Id(bitmap));
    return TRUE;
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
    std::string why;
    const int format = DibFormat(*info, &why);
    if (format == kFormatNone) {
        m_log.Fault("StretchDIBits: " + why);
        return 0;
    }
    PixelView to{};
    if (!SurfaceOf(dc, &to)) return 0;
    m_lastStretch = DibSource{bits, *info};

    // The rows are read at the standard stride, and only the rows the header declares: the
    // program's buffer must hold that much, and nothing beyond it is touched.
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    const PixelView from{static_cast<uint8_t*>(const_cast<void*>(bits)), h.biWidth, height,
                         static_cast<int>(DibStride(h)), format, h.biHeight > 0, info->bmiColors};
    // A bottom-up DIB counts ySrc from its bottom row.
    const int top = h.biHeight > 0 ? height - ySrc - srcHeight : ySrc;
    CopyPixels(to, xDest, yDest, from, xSrc, top, srcWidth, srcHeight);
    return srcHeight;  // the scan lines copied
}

// ================= text =================

COLORREF SimDisplay::SetTextColor(HDC dc, COLORREF colour) {
    m_log.Record(Op::SetTextColor, dc, colour);
    Dc* d = FindDc(dc);
    if (!d) {
        m_log.Fault("SetTextColor on an unknown DC");
        return 0xFFFFFFFF;  // CLR_INVALID
    }
    const COLORREF previous = d->textColour;
    d->textColour = colour;
    return previous;
}

int SimDisplay::SetBkMode(HDC dc, int mode) {
    m_log.Record(Op::SetBkMode, dc, mode);
    Dc* d = FindDc(dc);
    if (!d) {
        m_log.Fault("SetBkMode on an unknown DC");
        return 0;
    }
    const int previous = d->bkMode;
    d->bkMode = mode;
    return previous;
}

// Logged: dc, x, y, length; text the `length` characters.
BOOL SimDisplay::TextOutA(HDC dc, int x, int y, const char* text, int length) {
    const std::string shown = text && length > 0 ? std::string(text, static_cast<size_t>(length)) : "";
    m_log.Record(Op::TextOutA, dc, x, y, shown, length);
    if (m_log.ShouldFail(Op::TextOutA)) return FALSE;
    Dc* d = FindDc(dc);
    if (!d || (!text && length != 0) || length < 0) {
        m_log.Fault("TextOutA on an unknown DC or with a bad text");
        return FALSE;
    }
    m_textOuts.push_back({dc, x, y, shown, d->textColour, d->bkMode});
    return TRUE;
}

}  // namespace vt::sim
