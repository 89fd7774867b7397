// The program's handle on the whole screen as a drawing target: a display DC, the screen's
// size and true depth (the two 16-bit formats told apart), where a picture goes, and the
// source that Blit copies to the screen or BlitBack copies the screen into.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

namespace vt {

class FrameBuffer;

class ScreenSurface {
public:
    // A rectangle, no DC yet: OpenDisplay makes it and measures the screen.
    ScreenSurface(int32_t x, int32_t y, int32_t width, int32_t height);
    // Deletes the display DC if this surface made one.
    ~ScreenSurface();
    ScreenSurface(const ScreenSurface&) = delete;
    ScreenSurface& operator=(const ScreenSurface&) = delete;

    // Opens the surface on the whole screen, at (0, 0), with the screen's size and depth:
    // 15 or 16 for the two 16-bit formats, else the depth the display reports.
    void OpenDisplay();
    // The memory buffer that Blit copies from; clears a source DC.
    void SetSource(FrameBuffer* buffer);
    // A DIB-section buffer as the source of Blit and the target of BlitBack, through its
    // memory DC (m_hSrcDC); m_pSource is left as it is.
    void SetSourceDC(const FrameBuffer& buffer);
    // Copies the source (m_hSrcDC if set, else m_pSource) unscaled onto the screen.
    void Blit();
    // Copies the screen from (0, 0) into m_hSrcDC at (m_nSrcX, m_nSrcY).
    void BlitBack();

    HDC m_hScreenDC;
    int32_t m_bOwnsDC;
    FrameBuffer* m_pSource;  // not owned
    int32_t m_nX;
    int32_t m_nY;
    int32_t m_nWidth;
    int32_t m_nHeight;
    int32_t m_nBits;
    int32_t m_nSrcX;
    int32_t m_nSrcY;
    HDC m_hSrcDC;  // not owned: a FrameBuffer's memory DC
};

}  // namespace vt
