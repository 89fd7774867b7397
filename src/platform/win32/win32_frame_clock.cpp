#include "platform/win32/win32_frame_clock.h"

#include "platform/win32/win32_api.h"
#include "platform/win32/win32_screen_mode.h"

#include <mmsystem.h>

namespace vt {

namespace {

// The sleep ends this long before the deadline; the counter is watched for the rest. Two
// milliseconds cover the sleep's overshoot at 1 ms timer resolution.
constexpr int64_t SPIN_NS = 2'000'000;

}  // namespace

Win32FrameClock::Win32FrameClock() {
    ::LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    m_nFrequency = frequency.QuadPart > 0 ? frequency.QuadPart : 1;
    m_bFineTimer = ::timeBeginPeriod(1) == TIMERR_NOERROR;
}

Win32FrameClock::~Win32FrameClock() {
    if (m_bFineTimer) ::timeEndPeriod(1);
}

int64_t Win32FrameClock::NowNs() {
    ::LARGE_INTEGER counter;
    ::QueryPerformanceCounter(&counter);
    // Whole seconds and the rest apart, so that the product cannot overflow.
    const int64_t seconds = counter.QuadPart / m_nFrequency;
    const int64_t rest = counter.QuadPart % m_nFrequency;
    return seconds * 1'000'000'000 + rest * 1'000'000'000 / m_nFrequency;
}

void Win32FrameClock::SleepUntilNs(int64_t deadline) {
    const int64_t sleepNs = deadline - NowNs() - SPIN_NS;
    if (sleepNs >= 1'000'000) ::Sleep(static_cast<DWORD>(sleepNs / 1'000'000));
    while (NowNs() < deadline) ::YieldProcessor();
}

int64_t CurrentRefreshPeriodNs() {
    ScreenMode mode;
    // Unknown (0): the usable rate is then the default.
    return RefreshPeriodNs(CurrentScreenMode(mode) ? static_cast<double>(mode.frequency) : 0.0);
}

}  // namespace vt
