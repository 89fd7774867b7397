#include "display/display_mode.h"

#include <cstring>

#include "platform/display_services.h"
#include "platform/platform.h"

namespace vt {

DisplayMode::DisplayMode() : m_bSwitched(0) {
    // The depth is taken as the display reports it: a 5-5-5 screen says 16 here and is
    // restored as 16, which gives it back its own format.
    HDC dc = Gdi().CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    m_nSavedWidth = dc ? Gdi().GetDeviceCaps(dc, HORZRES) : 0;
    m_nSavedHeight = dc ? Gdi().GetDeviceCaps(dc, VERTRES) : 0;
    m_nSavedBits = dc ? Gdi().GetDeviceCaps(dc, BITSPIXEL) : 0;
    m_nWidth = m_nSavedWidth;
    m_nHeight = m_nSavedHeight;
    m_nBits = m_nSavedBits;
    if (dc) Gdi().DeleteDC(dc);
}

bool DisplayMode::KnowsSavedMode() const {
    return m_nSavedWidth > 0 && m_nSavedHeight > 0 && m_nSavedBits > 0;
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
    if (m_nWidth == m_nSavedWidth && m_nBits == m_nSavedBits && m_nHeight == m_nSavedHeight) return;
    if (KnowsSavedMode()) {
        SetMode(m_nSavedWidth, m_nSavedHeight, m_nSavedBits);
        return;
    }
    // The desktop could not be measured (no display DC), so there is no mode to ask for by
    // size; leaving the screen switched is the one outcome not to have. No mode at all asks
    // the system for its own default mode, the desktop's.
    if (Gdi().ChangeDisplaySettingsA(nullptr, 0) == DISP_CHANGE_SUCCESSFUL) {
        m_nWidth = m_nSavedWidth;
        m_nHeight = m_nSavedHeight;
        m_nBits = m_nSavedBits;
    }
}

}  // namespace vt
