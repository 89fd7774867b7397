// X11 display services: the screen DC on the root window, memory DCs and DIB sections in plain
// memory, blits converted to the visual and put through MIT-SHM, paced to the display refresh,
// mode switches with XRandR 1.2, and text in the server's default font.
//
//   implements: CreateDCA("DISPLAY"), GetDeviceCaps HORZRES/VERTRES/BITSPIXEL, GetNearestColor,
//               CreateCompatibleDC, CreateDIBSection (15-, 16-, 24-, 32-bit), SelectObject,
//               DeleteObject, DeleteDC, BitBlt SRCCOPY (memory <-> screen, memory -> memory,
//               screen -> screen), unscaled StretchDIBits, ChangeDisplaySettingsA (the size;
//               existing RandR modes only), SetTextColor, SetBkMode, TextOutA; TrueColor
//               screens of 16, 24 and 32 bits per pixel, and 8-bit colour-mapped screens
//               through a 6x6x6 colour cube of shared cells
//   lacks:      raster operations other than SRCCOPY and scaled copies (refused with 0 and a
//               line on stderr); colour-mapped screens of more than 8 bits; changing the depth (X can't while running); vblank-exact
//               presentation (core X and MIT-SHM have no vblank event: frames are paced to the
//               refresh period instead)
#pragma once

#include <memory>

#include "platform/display_services.h"

// Xlib's Display, declared without Xlib's macros (None, Status, ...), which clash with other
// code that includes this header.
struct _XDisplay;

namespace vt {

class X11Display final : public DisplayServices {
public:
    // Works on the caller's connection (the one FLTK uses), which must outlive this object.
    explicit X11Display(_XDisplay* display);
    ~X11Display() override;
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    // Whether puts to the screen wait for the next refresh (on by default). Off only for
    // benchmarks that measure the frame path itself.
    void SetPacing(bool on);
    // The refresh rate frames are paced to, in Hz (60 when the mode doesn't say).
    double RefreshRate() const;
    // Whether puts go through shared memory (false: plain XPutImage).
    bool UsesSharedMemory() const;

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

    struct State;

private:
    std::unique_ptr<State> m_pState;
};

}  // namespace vt
