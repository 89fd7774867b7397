// The simulated desktop's display half: the screen and its modes, device contexts, DIB
// sections, converting copies and text output.
//
// Implements: every DisplayServices operation over a real pixel store, with failure
// injection and a fault list for misuse. Lacks: scaling, mirroring, raster operations other
// than SRCCOPY, palette DIB sections, drawn text, clipping regions.
//
// Model choices, so that a test can predict every answer:
// - A mode switch repaints the desktop: the pixel store takes the new size and format and
//   the wallpaper is drawn again (a "switch" to the mode in force changes nothing).
// - GetNearestColor answers what the screen's DAC shows. The 5-6-5 card shows a level as its
//   bits repeated, exact for colours whose channels are multiples of 8 (red, blue) and 4
//   (green); the 5-5-5 card spreads its 32 levels evenly over 0..255 and the driver answers
//   the level at or below the colour, so RGB(16, 8, 16) comes back as RGB(8, 0, 8) and a
//   program can tell the two 16-bit formats apart as on real hardware.
// - After a switch to a smaller screen, a window that starts on the screen but sticks out past
//   its right or bottom edge is pushed back in (its top-left corner staying on the screen), as
//   the system keeps windows reachable; windows that start off the top left stay put.
// - TextOutA draws no pixels; it is recorded with the DC's colour and background mode.
// - 4- and 8-bit palette DIBs are read by StretchDIBits through their colour words; a DIB
//   section can only be 16, 24 or 32 bits.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>

#include "platform/sim/sim_args.h"
#include "platform/sim/sim_desktop.h"

namespace vt::sim {

namespace {

constexpr LONG DISP_CHANGE_BADFLAGS = -4;
// No DIB larger than this is made: a test that asks for one has a fault of its own.
constexpr int64_t kMaxDibBytes = int64_t{256} << 20;

uintptr_t Id(const void* handle) { return reinterpret_cast<uintptr_t>(handle); }

int ScreenFormat(int bits) {
    switch (bits) {
        case 4: return kFormat121;
        case 8: return kFormat332;
        case 15: return kFormat555;
        case 16: return kFormat565;
        case 24: return kFormat888;
        case 32: return kFormat8888;
        default: return kFormatNone;
    }
}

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

// What a DAC at `format` shows for a colour (0x00BBGGRR in, 0x00BBGGRR out).
COLORREF Nearest(int format, COLORREF colour) {
    const uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    if (format == kFormat555) {
        auto level = [](uint32_t v) { return (v * 31 / 255) * 255 / 31; };
        return level(b) << 16 | level(g) << 8 | level(r);
    }
    const uint32_t shown = UnpackPixel(format, PackPixel(format, r << 16 | g << 8 | b));
    return (shown & 0xFF) << 16 | (shown & 0xFF00) | (shown >> 16 & 0xFF);
}

}  // namespace

// ================= test-facing set-up and inspection =================

void SimDesktop::SetAcceptedModes(std::vector<ScreenMode> modes) { m_accepted = std::move(modes); }

void SimDesktop::SetWallpaper(std::function<uint32_t(int x, int y)> rgb) {
    m_wallpaper = std::move(rgb);
    ResizeScreen(m_mode);
}

void SimDesktop::SetScreenPixel(int x, int y, uint32_t rgb) {
    const PixelView screen = ScreenView();
    if (x < 0 || y < 0 || x >= screen.width || y >= screen.height)
        throw std::out_of_range("SetScreenPixel outside the screen");
    WriteRaw(screen, x, y, PackPixel(screen.format, rgb));
}

uint32_t SimDesktop::ScreenRaw(int x, int y) const {
    const PixelView screen = ScreenView();
    if (x < 0 || y < 0 || x >= screen.width || y >= screen.height)
        throw std::out_of_range("ScreenRaw outside the screen");
    return ReadRaw(screen, x, y);
}

uint32_t SimDesktop::ScreenPixel(int x, int y) const {
    return UnpackPixel(ScreenView().format, ScreenRaw(x, y));
}

std::vector<uint32_t> SimDesktop::ScreenSnapshot() const {
    const PixelView screen = ScreenView();
    std::vector<uint32_t> out;
    out.reserve(static_cast<size_t>(screen.width) * static_cast<size_t>(screen.height));
    for (int y = 0; y < screen.height; ++y)
        for (int x = 0; x < screen.width; ++x) out.push_back(ReadColour(screen, x, y));
    return out;
}

int SimDesktop::LiveDCs() const { return static_cast<int>(m_dcs.size()); }
int SimDesktop::LiveBitmaps() const { return static_cast<int>(m_bitmaps.size()); }

// ---- the screen ----

void SimDesktop::ResizeScreen(ScreenMode mode) {
    const int format = ScreenFormat(mode.bits);
    if (format == kFormatNone || mode.width <= 0 || mode.height <= 0)
        throw std::invalid_argument("the simulated desktop has no screen mode " +
                                    std::to_string(mode.width) + "x" + std::to_string(mode.height) +
                                    "x" + std::to_string(mode.bits));
    m_mode = mode;
    // Exactly the bytes the pixels take, so that a copy running past the screen is caught by
    // the address sanitizer rather than landing in slack.
    const size_t bytes = static_cast<size_t>(mode.width) * static_cast<size_t>(mode.height) *
                         static_cast<size_t>(BytesPerPixel(format));
    m_screen.reset(new uint8_t[bytes]());
    const PixelView screen = ScreenView();
    for (int y = 0; y < mode.height; ++y)
        for (int x = 0; x < mode.width; ++x) WriteRaw(screen, x, y, PackPixel(format, m_wallpaper(x, y)));
}

PixelView SimDesktop::ScreenView() const {
    const int format = ScreenFormat(m_mode.bits);
    return {m_screen.get(), m_mode.width, m_mode.height, m_mode.width * BytesPerPixel(format),
            format, false, nullptr};
}

SimDesktop::Dc* SimDesktop::FindDc(HDC dc) {
    auto it = m_dcs.find(Id(dc));
    return it == m_dcs.end() ? nullptr : it->second.get();
}

SimDesktop::Bitmap* SimDesktop::FindBitmap(HBITMAP bitmap) {
    if (Id(bitmap) == m_stockHandle) return &m_stockBitmap;
    auto it = m_bitmaps.find(Id(bitmap));
    return it == m_bitmaps.end() ? nullptr : it->second.get();
}

bool SimDesktop::SurfaceOf(HDC dc, PixelView* out) {
    Dc* d = FindDc(dc);
    if (!d) {
        Fault("a copy names an unknown or deleted DC");
        return false;
    }
    switch (d->kind) {
        case DcKind::Display: *out = ScreenView(); return true;
        case DcKind::Memory: *out = FindBitmap(reinterpret_cast<HBITMAP>(d->bitmap))->view; return true;
        case DcKind::Paint: Fault("copies to or from a paint DC are not simulated"); return false;
    }
    return false;
}

// ================= device contexts =================

HDC SimDesktop::CreateDCA(const char* driver, const char* device, const char* output,
                          const void* initData) {
    Log("CreateDCA", Args(driver, device, output, initData));
    if (ShouldFail("CreateDCA")) return nullptr;
    if (!driver || std::string(driver) != "DISPLAY" || device || output || initData) {
        Fault("CreateDCA: only (\"DISPLAY\", null, null, null) is simulated");
        return nullptr;
    }
    const uintptr_t id = NewHandle();
    m_dcs[id] = std::make_unique<Dc>(Dc{DcKind::Display});
    return reinterpret_cast<HDC>(id);
}

int SimDesktop::GetDeviceCaps(HDC dc, int index) {
    Log("GetDeviceCaps", Args(dc, index));
    if (!FindDc(dc)) {
        Fault("GetDeviceCaps on an unknown DC");
        return 0;
    }
    switch (index) {
        case HORZRES: return m_mode.width;
        case VERTRES: return m_mode.height;
        case BITSPIXEL: return m_mode.bits == 15 ? 16 : m_mode.bits;  // both 16-bit formats say 16
        default: return 0;
    }
}

COLORREF SimDesktop::GetNearestColor(HDC dc, COLORREF colour) {
    Log("GetNearestColor", Args(dc, colour));
    if (!FindDc(dc)) {
        Fault("GetNearestColor on an unknown DC");
        return 0xFFFFFFFF;  // CLR_INVALID
    }
    return Nearest(ScreenFormat(m_mode.bits), colour);
}

BOOL SimDesktop::DeleteDC(HDC dc) {
    Log("DeleteDC", Args(dc));
    Dc* d = FindDc(dc);
    if (!d) {
        Fault("DeleteDC on an unknown or already deleted DC");
        return FALSE;
    }
    if (d->kind == DcKind::Paint) {
        Fault("DeleteDC on a paint DC (EndPaint frees it)");
        return FALSE;
    }
    if (d->kind == DcKind::Memory && d->bitmap != m_stockHandle) {
        // The program must select the old bitmap back first; the bitmap is left unselected.
        Fault("DeleteDC on a memory DC that still holds its bitmap");
        FindBitmap(reinterpret_cast<HBITMAP>(d->bitmap))->selectedInto = 0;
    }
    m_dcs.erase(Id(dc));
    return TRUE;
}

HDC SimDesktop::CreateCompatibleDC(HDC dc) {
    Log("CreateCompatibleDC", Args(dc));
    if (ShouldFail("CreateCompatibleDC")) return nullptr;
    if (dc && !FindDc(dc)) {
        Fault("CreateCompatibleDC on an unknown DC");
        return nullptr;
    }
    const uintptr_t id = NewHandle();
    m_dcs[id] = std::make_unique<Dc>(Dc{DcKind::Memory, m_stockHandle});
    return reinterpret_cast<HDC>(id);
}

// ================= bitmaps =================

HBITMAP SimDesktop::CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits,
                                     void* section, DWORD offset) {
    Log("CreateDIBSection", Args(dc, info ? info->bmiHeader.biWidth : 0,
                                 info ? info->bmiHeader.biHeight : 0,
                                 info ? info->bmiHeader.biBitCount : 0, usage, section, offset));
    if (bits) *bits = nullptr;
    if (ShouldFail("CreateDIBSection")) return nullptr;
    if (!info || !bits || usage != DIB_RGB_COLORS || section || (dc && !FindDc(dc))) {
        Fault("CreateDIBSection: only DIB_RGB_COLORS bitmaps in memory, with a pixel pointer");
        return nullptr;
    }
    std::string why;
    const int format = DibFormat(*info, &why);
    if (format == kFormatNone || format == kFormatIndex4 || format == kFormatIndex8) {
        Fault("CreateDIBSection: " + (why.empty() ? std::string("palette DIB sections are not simulated") : why));
        return nullptr;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const int64_t height = h.biHeight < 0 ? -int64_t{h.biHeight} : h.biHeight;
    const int64_t stride = DibStride(h);
    if (stride * height > kMaxDibBytes) {
        Fault("CreateDIBSection: bitmap too large for the simulated desktop");
        return nullptr;
    }
    auto bitmap = std::make_unique<Bitmap>();
    bitmap->pixels.reset(new uint8_t[static_cast<size_t>(stride * height)]());
    bitmap->view = {bitmap->pixels.get(), h.biWidth, static_cast<int>(height),
                    static_cast<int>(stride), format, h.biHeight > 0, nullptr};
    *bits = bitmap->pixels.get();
    const uintptr_t id = NewHandle();
    m_bitmaps[id] = std::move(bitmap);
    return reinterpret_cast<HBITMAP>(id);
}

HBITMAP SimDesktop::SelectObject(HDC dc, HBITMAP bitmap) {
    Log("SelectObject", Args(dc, bitmap));
    if (ShouldFail("SelectObject")) return nullptr;
    Dc* d = FindDc(dc);
    Bitmap* b = FindBitmap(bitmap);
    if (!d || d->kind != DcKind::Memory || !b) {
        Fault("SelectObject: a bitmap is selected into a memory DC, both alive");
        return nullptr;
    }
    const uintptr_t wanted = Id(bitmap);
    if (b != &m_stockBitmap && b->selectedInto && b->selectedInto != Id(dc)) {
        Fault("SelectObject: the bitmap is already selected into another DC");
        return nullptr;
    }
    const uintptr_t previous = d->bitmap;
    if (previous != m_stockHandle) FindBitmap(reinterpret_cast<HBITMAP>(previous))->selectedInto = 0;
    d->bitmap = wanted;
    if (b != &m_stockBitmap) b->selectedInto = Id(dc);
    return reinterpret_cast<HBITMAP>(previous);
}

BOOL SimDesktop::DeleteObject(HBITMAP bitmap) {
    Log("DeleteObject", Args(bitmap));
    if (Id(bitmap) == m_stockHandle) return TRUE;  // a stock object: nothing happens
    Bitmap* b = FindBitmap(bitmap);
    if (!b) {
        Fault("DeleteObject on an unknown or already deleted bitmap");
        return FALSE;
    }
    if (b->selectedInto) {
        Fault("DeleteObject on a bitmap still selected into a DC (refused)");
        return FALSE;
    }
    m_bitmaps.erase(Id(bitmap));
    return TRUE;
}

// ================= copies =================

BOOL SimDesktop::BitBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int x1, int y1,
                        DWORD rop) {
    Log("BitBlt", Args(dst, x, y, cx, cy, src, x1, y1, rop));
    if (ShouldFail("BitBlt")) return FALSE;
    if (rop != SRCCOPY || cx < 0 || cy < 0) {
        Fault("BitBlt: only SRCCOPY without mirroring is simulated");
        return FALSE;
    }
    PixelView to{}, from{};
    if (!SurfaceOf(dst, &to) || !SurfaceOf(src, &from)) return FALSE;
    CopyPixels(to, x, y, from, x1, y1, cx, cy);
    return TRUE;
}

int SimDesktop::StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight,
                              int xSrc, int ySrc, int srcWidth, int srcHeight, const void* bits,
                              const BITMAPINFO* info, UINT usage, DWORD rop) {
    Log("StretchDIBits", Args(dc, xDest, yDest, destWidth, destHeight, xSrc, ySrc, srcWidth,
                              srcHeight, bits, info ? info->bmiHeader.biBitCount : 0, usage, rop));
    if (ShouldFail("StretchDIBits")) return 0;
    if (!bits || !info || usage != DIB_RGB_COLORS || rop != SRCCOPY) {
        Fault("StretchDIBits: pixels, a header, DIB_RGB_COLORS and SRCCOPY are needed");
        return 0;
    }
    if (srcWidth != destWidth || srcHeight != destHeight || destWidth < 0 || destHeight < 0) {
        Fault("StretchDIBits: scaling and mirroring are not simulated");
        return 0;
    }
    std::string why;
    const int format = DibFormat(*info, &why);
    if (format == kFormatNone) {
        Fault("StretchDIBits: " + why);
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

// ================= display settings =================

LONG SimDesktop::ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags) {
    Log("ChangeDisplaySettingsA",
        mode ? Args(mode->dmPelsWidth, mode->dmPelsHeight, mode->dmBitsPerPel, mode->dmFields, flags)
             : Args("null", flags));
    ModeChange change{};
    if (mode) change.mode = *mode;
    change.nullMode = mode == nullptr;
    change.flags = flags;
    auto answer = [&](LONG result) {
        change.result = result;
        m_modeChanges.push_back(change);
        return result;
    };
    if (ShouldFail("ChangeDisplaySettingsA")) return answer(DISP_CHANGE_FAILED);
    if (flags != 0) return answer(DISP_CHANGE_BADFLAGS);  // only "for this session" is simulated

    ScreenMode wanted = m_desktop;  // nullptr: back to the desktop's own mode
    if (mode) {
        wanted = m_mode;
        if (mode->dmFields & DM_PELSWIDTH) wanted.width = static_cast<int>(mode->dmPelsWidth);
        if (mode->dmFields & DM_PELSHEIGHT) wanted.height = static_cast<int>(mode->dmPelsHeight);
        if (mode->dmFields & DM_BITSPERPEL) wanted.bits = static_cast<int>(mode->dmBitsPerPel);
    }
    // The system speaks of 16 bits for both 16-bit formats.
    auto matches = [&](const ScreenMode& m) {
        const int reported = m.bits == 15 ? 16 : m.bits;
        return m.width == wanted.width && m.height == wanted.height &&
               (m.bits == wanted.bits || reported == wanted.bits);
    };
    auto found = std::find_if(m_accepted.begin(), m_accepted.end(), matches);
    if (mode && found == m_accepted.end()) return answer(DISP_CHANGE_BADMODE);
    const ScreenMode next = mode ? *found : m_desktop;
    if (!(next == m_mode)) {
        ResizeScreen(next);
        KeepWindowsOnScreen();
    }
    return answer(DISP_CHANGE_SUCCESSFUL);
}

void SimDesktop::KeepWindowsOnScreen() {
    auto pushBack = [](LONG& low, LONG& high, LONG limit) {
        if (high <= limit || low <= 0) return;
        const LONG shift = std::min(high - limit, low);
        low -= shift;
        high -= shift;
    };
    for (auto& [id, w] : m_windows) {
        pushBack(w.rect.left, w.rect.right, m_mode.width);
        pushBack(w.rect.top, w.rect.bottom, m_mode.height);
    }
}

// ================= text =================

COLORREF SimDesktop::SetTextColor(HDC dc, COLORREF colour) {
    Log("SetTextColor", Args(dc, colour));
    Dc* d = FindDc(dc);
    if (!d) {
        Fault("SetTextColor on an unknown DC");
        return 0xFFFFFFFF;  // CLR_INVALID
    }
    const COLORREF previous = d->textColour;
    d->textColour = colour;
    return previous;
}

int SimDesktop::SetBkMode(HDC dc, int mode) {
    Log("SetBkMode", Args(dc, mode));
    Dc* d = FindDc(dc);
    if (!d) {
        Fault("SetBkMode on an unknown DC");
        return 0;
    }
    const int previous = d->bkMode;
    d->bkMode = mode;
    return previous;
}

BOOL SimDesktop::TextOutA(HDC dc, int x, int y, const char* text, int length) {
    const std::string shown = text && length > 0 ? std::string(text, static_cast<size_t>(length)) : "";
    Log("TextOutA", Args(dc, x, y, shown, length));
    if (ShouldFail("TextOutA")) return FALSE;
    Dc* d = FindDc(dc);
    if (!d || (!text && length != 0) || length < 0) {
        Fault("TextOutA on an unknown DC or with a bad text");
        return FALSE;
    }
    m_textOuts.push_back({dc, x, y, shown, d->textColour, d->bkMode});
    return TRUE;
}

}  // namespace vt::sim
