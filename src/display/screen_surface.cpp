#include "display/screen_surface.h"

#include "platform/window_services.h"
#include "platform/display_services.h"
#include "display/frame_buffer.h"
#include "platform/platform.h"

namespace vt {

namespace {
// Red 16, green 8, blue 16: a 5-6-5 screen shows it exactly, a 5-5-5 one does not.
constexpr COLORREF kFormatProbe = 0x00100810;

void ShowFailure(const char* text) { Win().MessageBoxA(nullptr, text, nullptr, MB_OK); }
}  // namespace

ScreenSurface::ScreenSurface(int32_t x, int32_t y, int32_t width, int32_t height)
    : m_hScreenDC(nullptr),
      m_bOwnsDC(0),
      m_pSource(nullptr),
      m_nX(x),
      m_nY(y),
      m_nWidth(width),
      m_nHeight(height),
      m_nBits(0),
      m_nSrcX(0),
      m_nSrcY(0),
      m_hSrcDC(nullptr) {}

ScreenSurface::~ScreenSurface() {
    if (m_bOwnsDC) Gdi().DeleteDC(m_hScreenDC);
}

void ScreenSurface::OpenDisplay() {
    if (m_bOwnsDC) Gdi().DeleteDC(m_hScreenDC);
    m_hScreenDC = Gdi().CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    if (!m_hScreenDC) {
        // No display DC: nothing to measure and nothing to own. The surface is an empty
        // rectangle at (0, 0), and its copies report their failure without asking GDI.
        m_bOwnsDC = 0;
        m_nX = m_nY = m_nWidth = m_nHeight = m_nBits = 0;
        return;
    }
    m_nHeight = Gdi().GetDeviceCaps(m_hScreenDC, VERTRES);
    m_nWidth = Gdi().GetDeviceCaps(m_hScreenDC, HORZRES);
    m_nBits = Gdi().GetDeviceCaps(m_hScreenDC, BITSPIXEL);
    // Both 16-bit formats report 16 bits; only the colour the screen would really show tells
    // 5-5-5 from 5-6-5. Asked at every depth, used only at 16.
    const COLORREF shown = Gdi().GetNearestColor(m_hScreenDC, kFormatProbe);
    if (m_nBits == 16 && shown != kFormatProbe) m_nBits = 15;
    m_nX = 0;
    m_nY = 0;
    m_bOwnsDC = 1;
}

void ScreenSurface::SetSource(FrameBuffer* buffer) {
    m_hSrcDC = nullptr;
    m_pSource = buffer;
}

void ScreenSurface::SetSourceDC(const FrameBuffer& buffer) {
    m_hSrcDC = buffer.m_hMemDC;
}

void ScreenSurface::Blit() {
    // With nothing to copy from (no source at all, or a buffer whose pixels were never made)
    // or no screen to copy to, no copy is attempted, and the user hears of it like any other
    // failed copy: handing GDI a null pointer or DC would only fail less plainly.
    const bool hasBuffer = m_pSource && m_pSource->m_pBits;
    int copied = 0;
    if (m_hScreenDC && m_hSrcDC) {
        copied = Gdi().BitBlt(m_hScreenDC, m_nX, m_nY, m_nWidth, m_nHeight, m_hSrcDC, m_nSrcX,
                              m_nSrcY, SRCCOPY);
    } else if (m_hScreenDC && hasBuffer) {
        copied = Gdi().StretchDIBits(m_hScreenDC, m_nX, m_nY, m_nWidth, m_nHeight, m_nSrcX,
                                     m_nSrcY, m_nWidth, m_nHeight, m_pSource->m_pBits,
                                     &m_pSource->m_bmi, DIB_RGB_COLORS, SRCCOPY);
    }
    if (!copied) ShowFailure("Could not blit");
}

void ScreenSurface::BlitBack() {
    if (!m_hSrcDC || !m_hScreenDC) {
        ShowFailure("Could not blit back");
        return;
    }
    if (!Gdi().BitBlt(m_hSrcDC, m_nSrcX, m_nSrcY, m_nWidth, m_nHeight, m_hScreenDC, 0, 0, SRCCOPY))
        ShowFailure("Could not blit back");
}

}  // namespace vt
