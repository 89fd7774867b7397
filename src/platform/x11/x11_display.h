// X11 display services (the DisplayServices implementation): the screen DC on the root
// window, memory DCs and DIB sections in plain memory, copies converted between layouts,
// puts to the screen paced to the display's refresh, mode switches and text in the server's
// default font. Builds on Xlib, MIT-SHM and XRandR only (no toolkit), so that a program
// without dialogs can draw with it.
//
//   implements: CreateDCA("DISPLAY"), GetDeviceCaps HORZRES/VERTRES/BITSPIXEL/VREFRESH,
//               GetNearestColor (x11_colour_map), CreateCompatibleDC, CreateDIBSection (15-, 16-, 24-,
//               32-bit), SelectObject, DeleteObject, DeleteDC with GDI's rules (a memory DC
//               starts with a 1x1 stock bitmap; platform/common/gdi_objects.h), BitBlt SRCCOPY
//               (memory <-> screen, memory -> memory, screen -> screen), unscaled
//               StretchDIBits, ChangeDisplaySettingsA (the size; x11_randr), SetTextColor,
//               SetBkMode, TextOutA on the screen
//   pacing:     a put to the screen (StretchDIBits, BitBlt from memory; whether converted or
//               from a frame block as it is) waits inside the call until one
//               refresh period after the put before it, so that a loop putting one frame per
//               call runs at the refresh rate; a put that is late waits for nothing
//   lacks:      raster operations other than SRCCOPY, scaled and mirrored copies (refused with
//               0 and one line on stderr); text on memory DCs; palette DIBs; changing the
//               depth (X can't while running); vblank-exact presentation (core X and MIT-SHM
//               have no vblank event: puts are paced to the refresh period instead)
//   frames:     a memory frame buffer's pixels live in a segment shared with the server
//               (AllocFrameBlock; x11_frame_blocks), so a frame in the screen's own layout goes
//               out with no conversion and no copy; other layouts, a server without MIT-SHM or
//               a remote one are converted into the screen image as before
//   compositor: while a compositing manager runs, a run's frames and text go into the
//               window covering the screen (which the manager shows) instead of the root;
//               copies from and to the screen with BitBlt stay on the root
//   xwayland:   a server that has no pixels of the screen to give (a rootless Xwayland refuses
//               to read the root) makes a copy from the screen succeed with nothing copied;
//               putting that copy back succeeds and draws nothing, since the compositor
//               repaints what the run covered by itself
#pragma once

#include <cstdint>
#include <memory>

#include "platform/common/frame_pacing.h"
#include "platform/display_services.h"

// Xlib's Display, declared without Xlib's macros (None, Status, ...), which clash with other
// code that includes this header.
struct _XDisplay;

namespace vt {

class X11FrameTarget;

class X11Display final : public DisplayServices {
public:
    // Works on the caller's connection (the one FLTK uses), which must outlive this object.
    // Without one (nullptr) only memory DCs and bitmaps work.
    explicit X11Display(_XDisplay* display);
    ~X11Display() override;
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    // Whether puts to the screen wait for the next refresh (on by default). Off only for
    // benchmarks that measure the frame path itself.
    void SetPacing(bool on);
    // The clock paced puts wait on: the monotonic clock unless a test gives its own, which
    // must outlive this object (nullptr: back to the monotonic clock).
    void SetPaceClock(PaceClock* clock);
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

    void* AllocFrameBlock(size_t bytes) override;
    void FreeFrameBlock(void* block) override;
    // The shared segment a frame block's byte lies in, -1 for memory of our own (for tests).
    int FrameBlockSegment(const void* pointer) const;
    // How many puts went out of a frame block as they were, with no conversion (for tests and
    // benchmarks).
    int64_t DirectPuts() const;
    // Where puts and text on the screen DC land during a run (x11_frame_target); nullptr
    // without a display. The window side tells it the run's covering window.
    X11FrameTarget* FrameTarget();

    struct State;

private:
    std::unique_ptr<State> m_pState;
};

}  // namespace vt
