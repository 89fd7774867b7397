/*
 * Each query or change fills its own zeroed DEVMODEA and nothing is kept between calls, so callers
 * hold the modes they compare or put back.
 */
#include "platform/win32/win32_screen_mode.h"

#include <cstring>

#include "platform/win32/win32_api.h"

namespace vt {

bool CurrentScreenMode(ScreenMode& mode) {
    ::DEVMODEA current;
    std::memset(&current, 0, sizeof current);
    current.dmSize = sizeof current;
    if (!::EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &current)) return false;
    mode = {current.dmPelsWidth, current.dmPelsHeight, current.dmBitsPerPel, current.dmDisplayFrequency};
    // On a false from here `mode` has already been overwritten; when the query itself fails it
    // keeps the caller's values.
    return mode.width > 0 && mode.height > 0;
}

bool SameScreenSize(const ScreenMode& a, const ScreenMode& b) {
    return a.width == b.width && a.height == b.height;
}

bool SameScreenMode(const ScreenMode& a, const ScreenMode& b) { return SameScreenSize(a, b) && a.bits == b.bits; }

bool PutScreenMode(const ScreenMode& mode) {
    ::DEVMODEA request;
    std::memset(&request, 0, sizeof request);
    request.dmSize = sizeof request;
    request.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
    request.dmPelsWidth = mode.width;
    request.dmPelsHeight = mode.height;
    request.dmBitsPerPel = mode.bits;
    // 0 and 1 stand for the hardware's default rate: nothing to ask for.
    if (mode.frequency > 1) {
        request.dmFields |= DM_DISPLAYFREQUENCY;
        request.dmDisplayFrequency = mode.frequency;
        if (::ChangeDisplaySettingsA(&request, 0) == DISP_CHANGE_SUCCESSFUL) return true;
        // Clearing the flag is enough for the second try: 1920x1080x32 refused at 75 Hz is asked
        // for again without a rate, and the 75 still in the structure is ignored.
        request.dmFields &= ~DM_DISPLAYFREQUENCY;
    }
    return ::ChangeDisplaySettingsA(&request, 0) == DISP_CHANGE_SUCCESSFUL;
}

}  // namespace vt
