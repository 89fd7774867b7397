// The simulated desktop's display half: a screen with a real pixel store, display modes that may
// be refused, device contexts, DIB sections and converting copies, behind DisplayServices.
//
// Implements (sim_display.cpp: objects, copies, text; sim_screen.cpp: the screen and its modes):
//   [x] a screen of any size at depth 4 (1-2-1), 8 (3-3-2), 15 (5-5-5), 16 (5-6-5), 24 or 32
//   [x] GetDeviceCaps (VREFRESH: a rate the test sets); GetNearestColor as a 15-bit card answers, so 15 and 16 can be told apart
//   [x] ChangeDisplaySettingsA against a list of accepted modes; every call recorded
//   [x] display, memory and paint DCs; DIB sections of 16, 24 and 32 bits (BI_BITFIELDS with
//       any masks platform/common can convert)
//   [x] SelectObject / DeleteObject / DeleteDC with GDI's rules (platform/common), breaches
//       recorded as faults
//   [x] BitBlt and unscaled StretchDIBits, converting formats, clipped to both surfaces;
//       StretchDIBits reads 4- and 8-bit palette DIBs through their colour words
//   [x] TextOutA recorded with the DC's colour and background mode
//   [x] AllocFrameBlock: nothing special, always nullptr (frames come from the heap, and are
//       converted like any other source)
// Lacks:
//   [ ] scaling, mirroring, raster operations other than SRCCOPY, clipping regions
//   [ ] palette DIB sections, palettes on 8-bit screens
//   [ ] drawn text: TextOutA leaves the pixels alone
//   [ ] waiting for the display's refresh: the simulated screen shows a put at once
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/common/gdi_objects.h"
#include "platform/display_services.h"
#include "platform/sim/sim_log.h"
#include "platform/sim/sim_pixels.h"
#include "platform/win_types.h"

namespace vt::sim {

// A screen mode. bits: 4, 8, 15 (5-5-5, reported as 16), 16 (5-6-5), 24 or 32.
struct ScreenMode {
    int width;
    int height;
    int bits;
    bool operator==(const ScreenMode&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const ScreenMode& m) {
    return out << m.width << "x" << m.height << "x" << m.bits;
}

struct ModeChange {
    DEVMODEA mode;  // a copy of what the program passed (zeros when it passed nullptr)
    bool nullMode;  // the program passed nullptr (back to the desktop's own mode)
    DWORD flags;
    LONG result;
};

// What the last StretchDIBits read from: the program's pixel pointer and a copy of its header,
// so a test can compare the screen with the picture the program meant to show.
struct DibSource {
    const void* bits;
    BITMAPINFO info;
};

struct TextOutRecord {
    HDC dc;
    int x, y;
    std::string text;  // the `length` characters passed
    COLORREF colour;   // the DC's text colour at the time
    int bkMode;        // the DC's background mode at the time (OPAQUE until set)
};

class SimDisplay : public DisplayServices {
public:
    // A screen in `desktop` mode filled with the wallpaper, accepting its own mode and 640x480
    // at 16 bits. `resized` is told the new size after every mode switch that changed it.
    SimDisplay(SimLog& log, ScreenMode desktop, std::function<void(int width, int height)> resized);
    ~SimDisplay() override;
    SimDisplay(const SimDisplay&) = delete;
    SimDisplay& operator=(const SimDisplay&) = delete;

    // ---- set-up ----
    // The modes ChangeDisplaySettingsA accepts (replaces the list; the desktop's own mode is
    // only accepted if listed). A request for 16 bits matches a listed 15- or 16-bit mode.
    void SetAcceptedModes(std::vector<ScreenMode> modes);
    // What the desktop draws on a fresh screen and after every mode switch: 0x00RRGGBB for each
    // pixel. The default is a deterministic pattern with every channel varying.
    void SetWallpaper(std::function<uint32_t(int x, int y)> rgb);
    // What GetDeviceCaps(VREFRESH) answers, in every mode (default 60).
    void SetRefreshRate(int hz) { m_nRefreshHz = hz; }

    // ---- inspection ----
    ScreenMode CurrentMode() const { return m_mode; }
    const std::vector<ScreenMode>& AcceptedModes() const { return m_accepted; }
    const std::vector<ModeChange>& ModeChanges() const { return m_modeChanges; }
    // The screen's pixel at (x, y) as 0x00RRGGBB, and its stored value in the screen's format.
    uint32_t ScreenPixel(int x, int y) const;
    uint32_t ScreenRaw(int x, int y) const;
    // Every pixel as 0x00RRGGBB, rows top first: for comparing whole screens.
    std::vector<uint32_t> ScreenSnapshot() const;
    int LiveDCs() const { return static_cast<int>(m_objects.DcCount()); }  // paint DCs too
    int LiveBitmaps() const { return static_cast<int>(m_objects.BitmapCount()); }
    const std::vector<TextOutRecord>& TextOuts() const { return m_textOuts; }
    const std::optional<DibSource>& LastStretchSource() const { return m_lastStretch; }

    // ---- DisplayServices ----
    HDC CreateDCA(const char* driver, const char* device, const char* output,
                  const void* initData) override;
    int GetDeviceCaps(HDC dc, int index) override;
    COLORREF GetNearestColor(HDC dc, COLORREF colour) override;
    BOOL DeleteDC(HDC dc) override;
    HDC CreateCompatibleDC(HDC dc) override;
    HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits,
                             void* section, DWORD offset) override;
    HBITMAP SelectObject(HDC dc, HBITMAP bitmap) override;
    BOOL DeleteObject(HBITMAP bitmap) override;
    BOOL BitBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int x1, int y1,
                DWORD rop) override;
    int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc,
                      int ySrc, int srcWidth, int srcHeight, const void* bits,
                      const BITMAPINFO* info, UINT usage, DWORD rop) override;
    LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags) override;
    COLORREF SetTextColor(HDC dc, COLORREF colour) override;
    int SetBkMode(HDC dc, int mode) override;
    BOOL TextOutA(HDC dc, int x, int y, const char* text, int length) override;

    // The simulated screen reads any memory alike: no block of its own to offer.
    void* AllocFrameBlock(size_t) override { return nullptr; }
    void FreeFrameBlock(void*) override {}

    // ---- for the window half: the DCs of BeginPaint / EndPaint ----
    HDC OpenPaintDC();
    // Frees the DC of the innermost open paint; false when none is open.
    bool ClosePaintDC();

private:
    // What the desktop keeps in each DC and bitmap beside GDI's own bookkeeping.
    struct DcData {
        bool paint = false;  // a BeginPaint DC (not a memory DC: then the screen's)
        COLORREF textColour = 0x00000000;
        int bkMode = OPAQUE;
    };
    struct BitmapData {
        std::unique_ptr<uint8_t[]> pixels;  // exactly stride x height bytes
        PixelView view{};
    };
    using Objects = GdiObjects<DcData, BitmapData>;

    // the screen (sim_screen.cpp)
    void ResizeScreen(ScreenMode mode);
    PixelView ScreenView() const;
    // objects (sim_display.cpp)
    Objects::Dc* FindDc(HDC dc);
    bool SurfaceOf(HDC dc, PixelView* out);

    SimLog& m_log;
    std::function<void(int, int)> m_resized;

    ScreenMode m_desktop;
    ScreenMode m_mode;
    std::vector<ScreenMode> m_accepted;
    std::vector<ModeChange> m_modeChanges;
    std::function<uint32_t(int, int)> m_wallpaper;
    int m_nRefreshHz = 60;
    std::unique_ptr<uint8_t[]> m_screen;

    Objects m_objects;
    uint32_t m_stockPixel = 0;  // the stock bitmap's one pixel
    std::vector<TextOutRecord> m_textOuts;
    std::optional<DibSource> m_lastStretch;
};

}  // namespace vt::sim
