#include "display/display_mode.h"

#include <cstring>

#include "display/display_services.h"
#include "platform/platform.h"

namespace vt {

DisplayMode::DisplayMode() : m_bSwitched(0) {
    // The depth is taken as the display reports it: a 5-5-5 screen says 16 here and is
    // restored as 16, which gives it back its own format.
    HDC dc = Gdi().CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    m_nSavedWidth = Gdi().GetDeviceCaps(dc, HORZRES);
    m_nSavedHeight = Gdi().GetDeviceCaps(dc, VERTRES);
    m_nSavedBits = Gdi().GetDeviceCaps(dc, BITSPIXEL);
    m_nWidth = m_nSavedWidth;
    m_nHeight = m_nSavedHeight;
    m_nBits = m_nSavedBits;
    Gdi().DeleteDC(dc);
}

DisplayMode::~DisplayMode() { Restore(); }

int32_t DisplayMode::SetMode(int32_t width, int32_t height, int32_t bits) {
    // Only size and depth are asked for: no refresh rate, no display flags, so the driver
    // picks what suits the mode (and nothing is stored in the system's settings).
    DEVMODEA mode;
    std::memset(&mode, 0, sizeof mode);
    m_bSwitched = 1;  // before the attempt: a refused switch still counts as tried
    mode.dmSize = static_cast<WORD>(sizeof mode);
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    mode.dmBitsPerPel = static_cast<DWORD>(bits);
    mode.dmPelsWidth = static_cast<DWORD>(width);
    mode.dmPelsHeight = static_cast<DWORD>(height);
    if (Gdi().ChangeDisplaySettingsA(&mode, 0) != DISP_CHANGE_SUCCESSFUL) return 0;
    m_nWidth = width;
    m_nHeight = height;
    m_nBits = bits;
    return -1;
}

void DisplayMode::Restore() {
    if (!m_bSwitched) return;
    // Nothing to undo when the switch was refused or landed on the saved mode itself.
    if (m_nWidth != m_nSavedWidth || m_nBits != m_nSavedBits || m_nHeight != m_nSavedHeight)
        SetMode(m_nSavedWidth, m_nSavedHeight, m_nSavedBits);
}

}  // namespace vt
