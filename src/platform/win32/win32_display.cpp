#include "platform/win32/win32_display.h"

#include <cstdlib>

#include "platform/common/frame_pacing.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_frame_clock.h"
#include "platform/win32/win32_mode_watcher.h"
#include "platform/win32/win32_screen_mode.h"

namespace vt {

using win32::FromWin;
using win32::ToWin;

// The run state of the display: the pacing of frames onto the screen, and the watcher that
// gives the desktop's mode back should the program die switched.
struct Win32Display::State {
    Win32FrameClock clock;
    FramePacer pacer;
    bool pacing = true;
    Win32ModeWatcher watcher;
    // The mode in force at the first switch: the one a watcher puts back.
    bool knowsDesktop = false;
    ScreenMode desktop;
    // The last mode asked for away from the desktop's, until the desktop's is back (width 0:
    // none).
    ScreenMode away;

    // Away from the desktop's mode only with a watcher that knows it (should one not start,
    // the switch goes ahead unwatched); it hears of the mode before it is put on, so that even
    // a death in the middle of the switch is covered.
    void BeforeSwitch(const ::DEVMODEA* mode) {
        if (!knowsDesktop) knowsDesktop = CurrentScreenMode(desktop);
        if (!knowsDesktop || mode == nullptr) return;  // none: the system's own, the desktop's
        ScreenMode target = desktop;
        if (mode->dmFields & DM_PELSWIDTH) target.width = mode->dmPelsWidth;
        if (mode->dmFields & DM_PELSHEIGHT) target.height = mode->dmPelsHeight;
        if (mode->dmFields & DM_BITSPERPEL) target.bits = mode->dmBitsPerPel;
        if (SameScreenMode(target, desktop)) return;
        away = target;
        if (watcher.Start(desktop)) watcher.Expect(target);
    }

    // Back in the desktop's mode: the watcher has nothing left to do.
    void AfterSwitch() {
        ScreenMode now;
        if (!CurrentScreenMode(now) || !SameScreenMode(now, desktop)) return;
        away = {};
        watcher.Restored();
    }

    // The program's own last look, on exit() and on every way out that runs destructors: a
    // display that still has the size of the last mode asked for away from the desktop's (a
    // switch back the system refused, one it reported refused and made all the same, or none
    // asked for) gets the desktop's mode back here, whether or not a watcher lives to do it.
    void PutDesktopBackAtEnd() {
        ScreenMode now;
        if (away.width == 0 || !CurrentScreenMode(now) || !SameScreenSize(now, away) || SameScreenSize(now, desktop))
            return;
        if (PutScreenMode(desktop)) AfterSwitch();
    }

    // After a mode switch the refresh rate may differ, and the next frame starts afresh.
    void MeasureRefresh() {
        pacer.SetPeriod(CurrentRefreshPeriodNs());
        pacer.Restart();
    }
};

namespace {

// The services the program draws through, for its last look at the display on exit(): the
// saver's run ends the process that way (as the framework's did), which skips WinMain's locals.
Win32Display::State* g_pInUse = nullptr;

void PutDesktopBackAtExit() {
    if (g_pInUse) g_pInUse->PutDesktopBackAtEnd();
}

}  // namespace

Win32Display::Win32Display() : m_pState(std::make_unique<State>()) {
    m_pState->MeasureRefresh();
    static const bool atExit = std::atexit(PutDesktopBackAtExit) == 0;
    if (atExit && !g_pInUse) g_pInUse = m_pState.get();
}

Win32Display::~Win32Display() {
    m_pState->PutDesktopBackAtEnd();
    if (g_pInUse == m_pState.get()) g_pInUse = nullptr;
}

void Win32Display::SetPacing(bool on) {
    if (on && !m_pState->pacing) m_pState->pacer.Restart();
    m_pState->pacing = on;
}

int64_t Win32Display::RefreshPeriodNs() const { return m_pState->pacer.Period(); }

// ---- device contexts ----

HDC Win32Display::CreateDCA(const char* driver, const char* device, const char* output,
                            const void* initData) {
    return FromWin(::CreateDCA(driver, device, output, static_cast<const ::DEVMODEA*>(initData)));
}

int Win32Display::GetDeviceCaps(HDC dc, int index) { return ::GetDeviceCaps(ToWin(dc), index); }

COLORREF Win32Display::GetNearestColor(HDC dc, COLORREF colour) {
    return ::GetNearestColor(ToWin(dc), colour);
}

BOOL Win32Display::DeleteDC(HDC dc) { return ::DeleteDC(ToWin(dc)); }

HDC Win32Display::CreateCompatibleDC(HDC dc) { return FromWin(::CreateCompatibleDC(ToWin(dc))); }

// ---- bitmaps ----

HBITMAP Win32Display::CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits,
                                       void* section, DWORD offset) {
    return FromWin(::CreateDIBSection(ToWin(dc), ToWin(info), usage, bits,
                                      static_cast<::HANDLE>(section), offset));
}

HBITMAP Win32Display::SelectObject(HDC dc, HBITMAP bitmap) {
    return FromWin(static_cast<::HBITMAP>(::SelectObject(ToWin(dc), ToWin(bitmap))));
}

BOOL Win32Display::DeleteObject(HBITMAP bitmap) { return ::DeleteObject(ToWin(bitmap)); }

// ---- copies ----

// A copy from memory onto the screen is a frame too, and waits like one (display_services.h).
BOOL Win32Display::BitBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int x1, int y1,
                          DWORD rop) {
    State& s = *m_pState;
    if (s.pacing && ::GetObjectType(ToWin(dst)) == OBJ_DC && ::GetObjectType(ToWin(src)) == OBJ_MEMDC)
        WaitForShowTime(s.pacer, s.clock);
    return ::BitBlt(ToWin(dst), x, y, cx, cy, ToWin(src), x1, y1, rop);
}

// A frame onto the screen waits for its period: an unpaced loop would strobe the plasma at
// hundreds of frames per second and hold a core for pictures nobody sees. Memory DCs never wait.
int Win32Display::StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight,
                                int xSrc, int ySrc, int srcWidth, int srcHeight,
                                const void* bits, const BITMAPINFO* info, UINT usage,
                                DWORD rop) {
    State& s = *m_pState;
    if (s.pacing && ::GetObjectType(ToWin(dc)) == OBJ_DC) WaitForShowTime(s.pacer, s.clock);
    return ::StretchDIBits(ToWin(dc), xDest, yDest, destWidth, destHeight, xSrc, ySrc, srcWidth,
                           srcHeight, bits, ToWin(info), usage, rop);
}

// ---- display settings ----

LONG Win32Display::ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags) {
    State& s = *m_pState;
    s.BeforeSwitch(ToWin(mode));
    const LONG result = ::ChangeDisplaySettingsA(ToWin(mode), flags);
    if (result == DISP_CHANGE_SUCCESSFUL) {
        s.MeasureRefresh();
        s.AfterSwitch();
    }
    return result;
}

// ---- text ----

COLORREF Win32Display::SetTextColor(HDC dc, COLORREF colour) {
    return ::SetTextColor(ToWin(dc), colour);
}

int Win32Display::SetBkMode(HDC dc, int mode) { return ::SetBkMode(ToWin(dc), mode); }

BOOL Win32Display::TextOutA(HDC dc, int x, int y, const char* text, int length) {
    return ::TextOutA(ToWin(dc), x, y, text, length);
}

}  // namespace vt
