#include "saver/run_saver.h"

#include <string>

#include "platform/window_services.h"
#include "display/display_mode.h"
#include "platform/display_services.h"
#include "display/frame_buffer.h"
#include "display/screen_surface.h"
#include "platform/common/frame_pacing.h"
#include "platform/platform.h"
#include "render/plasma_engine.h"
#include "saver/draw_thread_choice.h"
#include "saver/frame_rate.h"
#include "saver/platform_tick_source.h"

namespace vt {

namespace {

// The whole screen into the screen copy, through a surface that lives just for this.
void TakeScreenCopy(const ScreenSurface& display, const FrameBuffer& copy) {
    ScreenSurface grab(0, 0, display.m_nWidth, display.m_nHeight);
    grab.OpenDisplay();
    grab.SetSourceDC(copy);
    grab.BlitBack();
}

// The screen copy back onto the screen, the same way.
void PutScreenCopyBack(const ScreenSurface& display, const FrameBuffer& copy) {
    ScreenSurface restore(0, 0, display.m_nWidth, display.m_nHeight);
    restore.OpenDisplay();
    restore.SetSourceDC(copy);
    restore.Blit();
}

// The performance counter in nanoseconds, for timing each frame's drawing: 0 all along where
// there is no counter, and then every frame stays on one thread.
class DrawClock {
public:
    DrawClock() {
        LARGE_INTEGER perSecond{};
        if (Win().QueryPerformanceFrequency(&perSecond) && perSecond.QuadPart > 0) m_nPerSecond = perSecond.QuadPart;
    }
    int64_t operator()() const {
        LARGE_INTEGER count{};
        if (m_nPerSecond == 0 || !Win().QueryPerformanceCounter(&count)) return 0;
        // In two parts, so that a large count at a high frequency cannot overflow.
        const int64_t whole = count.QuadPart / m_nPerSecond, part = count.QuadPart % m_nPerSecond;
        return whole * 1000000000 + part * 1000000000 / m_nPerSecond;
    }

private:
    int64_t m_nPerSecond = 0;
};

// Everything of the run between the mode switch and the window's move back: the surfaces,
// buffers and renderer live here, so they are all freed before the window moves and the mode
// is restored, and on every way out.
void RunFrames(HWND hWnd, const SaverSettings& settings) {
    ScreenSurface display(0, 0, 0, 0);
    display.OpenDisplay();  // measured after the switch: the buffers fit the real mode
    FrameBuffer frame(display.m_nWidth, display.m_nHeight, BufferDepthFor(display.m_nBits), 1);
    FrameBuffer screenCopy(display.m_nWidth, display.m_nHeight, 16, 0);
    // Taken before the window covers the screen, so the copy holds the desktop.
    TakeScreenCopy(display, screenCopy);
    Win().SetWindowPos(hWnd, HWND_TOPMOST, -1000, -1000, 7000, 5000, 0);

    PlasmaEngine engine;
    PlatformTickSource clock;
    engine.Setup(&frame, &settings, clock);
    display.SetSource(&frame);
    // The frames are shown at the display's refresh; the worker threads draw them only where
    // one core cannot keep up with it.
    DrawThreadChoice threads(RefreshPeriodNs(Gdi().GetDeviceCaps(display.m_hScreenDC, VREFRESH)));
    const DrawClock drawClock;

    Win().SetCursor(nullptr);
    POINT first{};
    Win().GetCursorPos(&first);
    const DWORD start = Win().GetTickCount();
    int32_t count = 0;
    double rate = 0.0;
    std::string text;
    Gdi().SetTextColor(display.m_hScreenDC, 0x00FFFFFF);
    Gdi().SetBkMode(display.m_hScreenDC, TRANSPARENT);

    for (;;) {
        DrawChosenFrame(engine, threads, drawClock);
        ++count;
        // Signed, so that a clock wrapping during the run still gives the time since start.
        const int32_t elapsed = static_cast<int32_t>(Win().GetTickCount() - start);
        display.Blit();
        if (InFrameRateSecond(elapsed)) {
            if (rate == 0.0) {  // formatted once, on the first frame inside that second
                rate = count * 1000.0 / elapsed;
                text = FrameRateText(rate);
            }
            Gdi().TextOutA(display.m_hScreenDC, 10, display.m_nHeight - 30, text.c_str(),
                           static_cast<int>(text.size()));
        }
        POINT now{};
        Win().GetCursorPos(&now);
        // A key press ends the run through the same test as a moved pointer.
        MSG msg{};
        if (Win().PeekMessageA(&msg, hWnd, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) first.x = -1;
        if (now.x != first.x || now.y != first.y) break;
    }

    PutScreenCopyBack(display, screenCopy);
}

}  // namespace

void RunSaverOn(HWND hWnd, int32_t bSaverMode, const SaverSettings& settings) {
    DisplayMode mode;
    if (!(settings.flags & SETTINGS_DONT_RESIZE)) mode.SetMode(640, 480, 16);  // refusal is fine
    RECT rect{};
    Win().GetWindowRect(hWnd, &rect);  // after the switch: where the window is now

    RunFrames(hWnd, settings);

    Win().SetWindowPos(hWnd, HWND_TOPMOST, -100, -100, 6000, 4500, 0);
    if (!bSaverMode)  // Test: back where it was, no longer above everything
        Win().SetWindowPos(hWnd, HWND_NOTOPMOST, rect.left, rect.top, rect.right - rect.left,
                           rect.bottom - rect.top, 0);
}  // the display mode comes back last

}  // namespace vt
