// The graphics and display-settings operations the display code and the run loop rely on.
// Each backend (platform/sim, platform/x11, platform/win32) implements this class; portable
// code reaches the one in force through Gdi() (platform/platform.h). Names, arguments and
// results are those of the Windows calls, so the code reads like the behaviour it implements.
#pragma once

#include <cstddef>

#include "platform/win_types.h"

namespace vt {

class DisplayServices {
public:
    virtual ~DisplayServices() = default;

    // ---- device contexts ----

    // A DC for the whole screen ("DISPLAY", nullptr, nullptr, nullptr): what is drawn on it
    // shows at screen coordinates, over every window. nullptr on failure.
    virtual HDC CreateDCA(const char* driver, const char* device, const char* output,
                          const void* initData) = 0;
    // HORZRES, VERTRES or BITSPIXEL of the screen in the mode in force. BITSPIXEL is 16 for
    // both 16-bit formats (GetNearestColor tells 5-5-5 from 5-6-5), 24 or 32 for true colour.
    // VREFRESH: the refresh rate in Hz, 0 or 1 where the display does not say.
    virtual int GetDeviceCaps(HDC dc, int index) = 0;
    // The colour that the screen would really show for `colour` (0x00BBGGRR).
    virtual COLORREF GetNearestColor(HDC dc, COLORREF colour) = 0;
    // Frees a DC made by CreateDCA or CreateCompatibleDC.
    virtual BOOL DeleteDC(HDC dc) = 0;
    // A memory DC compatible with the screen (dc is nullptr); nullptr on failure.
    virtual HDC CreateCompatibleDC(HDC dc) = 0;

    // ---- bitmaps ----

    // A bitmap in the layout `info` declares, whose pixels the caller addresses through *bits
    // (rows at the standard DIB stride: width x bytes per pixel rounded up to 4; top row first
    // when biHeight is negative). nullptr on failure, *bits then nullptr.
    virtual HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits,
                                     void* section, DWORD offset) = 0;
    // Makes `bitmap` the DC's drawing surface and returns the one it had (a memory DC starts
    // with a 1x1 stock bitmap of its own, so the first select returns that, never nullptr);
    // nullptr on failure (an unknown DC or bitmap, or a bitmap selected into another DC).
    virtual HBITMAP SelectObject(HDC dc, HBITMAP bitmap) = 0;
    // Frees a bitmap made by CreateDIBSection, with its pixels. A bitmap still selected into
    // a DC is not freed (FALSE), as on Windows; select the old one back first.
    virtual BOOL DeleteObject(HBITMAP bitmap) = 0;

    // ---- copies ----

    // Copies a rectangle between two DCs (screen or memory), converting between their pixel
    // formats. Never reads or writes outside either surface. 0 on failure. Pacing: a copy
    // from a memory DC onto the screen is paced exactly as StretchDIBits onto the screen (the
    // two share one rhythm), so that a loop that shows its frames with BitBlt runs at the
    // refresh rate too; copies into memory and from the screen onto itself never wait.
    virtual BOOL BitBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int x1, int y1,
                        DWORD rop) = 0;
    // Copies pixels held in plain memory, read in the layout the header declares, to the DC.
    // The program only ever calls it unscaled (source size == destination size). 0 on failure.
    // Never reads or writes outside either surface; a source with positive biHeight is read
    // bottom row first. Pacing: a copy onto the screen may wait inside the call until the
    // display's next refresh, so that a loop drawing one frame per call runs at the refresh
    // rate; a backend without a real display (the simulated desktop) never waits. The caller
    // needs no timer of its own, and a machine slower than the display never waits.
    virtual int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight,
                              int xSrc, int ySrc, int srcWidth, int srcHeight, const void* bits,
                              const BITMAPINFO* info, UINT usage, DWORD rop) = 0;

    // ---- display settings ----

    // Changes the mode at once, for this session only; DISP_CHANGE_SUCCESSFUL (0) on success.
    virtual LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags) = 0;

    // ---- text ----

    // The colour (0x00BBGGRR) TextOutA draws in on `dc` from now on; returns the one before,
    // CLR_INVALID (0xFFFFFFFF) for an unknown DC.
    virtual COLORREF SetTextColor(HDC dc, COLORREF colour) = 0;
    // Whether TextOutA fills the text's background first (OPAQUE) or leaves what is under it
    // (TRANSPARENT); returns the mode before, 0 for an unknown DC or mode.
    virtual int SetBkMode(HDC dc, int mode) = 0;
    // The text in the DC's default font, its top left corner at (x, y).
    virtual BOOL TextOutA(HDC dc, int x, int y, const char* text, int length) = 0;

    // ---- frame memory (ours; Windows has no such call) ----

    // A block of at least `bytes` bytes, zero-filled, for the pixels of a memory frame buffer
    // (reached through AllocateFramePixels, platform/platform.h). A backend may place it where
    // the screen reads it without a copy, so that StretchDIBits from it costs no conversion
    // (X11: a segment shared with the server). nullptr: nothing special, the heap will do.
    // Every backend says which it does (no default): one that forgot would silently put every
    // frame the slow way.
    virtual void* AllocFrameBlock(size_t bytes) = 0;
    // Frees a block that AllocFrameBlock gave; any other pointer (nullptr included) is left
    // alone.
    virtual void FreeFrameBlock(void* block) = 0;
};

}  // namespace vt
