// Win32 display services: each operation is the Windows call of the same name, handles and
// structures passed through as they are; only the copies onto the screen (StretchDIBits, and
// BitBlt from a memory DC) add something, the frame pacing.
//
//   implements: CreateDCA, GetDeviceCaps, GetNearestColor, DeleteDC, CreateCompatibleDC,
//               CreateDIBSection, SelectObject, DeleteObject, BitBlt, StretchDIBits,
//               ChangeDisplaySettingsA, SetTextColor, SetBkMode, TextOutA: GDI itself, so
//               every depth, format and raster operation Windows knows; StretchDIBits onto a
//               display DC, and BitBlt from a memory DC onto one, show the frame at the next
//               refresh period of the mode in force
//               (dmDisplayFrequency, 60 Hz when it says 0 or 1); AllocFrameBlock answers
//               nullptr (GDI reads frames from any memory alike, so the heap will do);
//               a watcher process (win32_mode_watcher.h) started before the first switch
//               away from the desktop's mode, told each mode put on and the return to the
//               desktop's, so that the desktop's mode comes back even when the program dies
//               in another one (Windows keeps a dynamic change after its process has gone);
//               and at exit() or the end of the services (a normal end) the desktop's mode
//               put back while the display still has the size of the last mode put on, with
//               or without a living watcher
//   lacks:      presentation locked to the vertical blank (GDI has none; frames follow the
//               refresh period, measured on a fine clock)
#pragma once

#include <memory>

#include "platform/display_services.h"

namespace vt {

class Win32Display final : public DisplayServices {
public:
    Win32Display();
    ~Win32Display() override;
    Win32Display(const Win32Display&) = delete;
    Win32Display& operator=(const Win32Display&) = delete;

    // Whether copies onto the screen wait for the next refresh (on by default).
    void SetPacing(bool on);
    // The refresh period frames are paced to, in nanoseconds.
    int64_t RefreshPeriodNs() const;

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

    // Nothing special: StretchDIBits reads the heap as fast as any block we could make.
    void* AllocFrameBlock(size_t) override { return nullptr; }
    void FreeFrameBlock(void*) override {}

    struct State;

private:
    std::unique_ptr<State> m_pState;
};

}  // namespace vt
