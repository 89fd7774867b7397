// The display mode's frames drawn into memory a backend gives (a Wayland compositor's shared
// buffers): the plasma engine on a 32-bit frame buffer over that memory, so a frame is drawn
// where it is shown, and the frame-rate text on top where the X11 frames show it. It knows no
// desktop, so any backend that hands out 32-bit memory can drive it; the caller owns the
// memory and the pacing.
//
//   implements: one engine set-up per painter (a new size is a new painter); low quality
//               (half the rows a frame) over buffers that take turns: the other half comes
//               from the last frame, and each painter alternates its halves; the rate text
//               from 5 to 6 s, or all along with -fps, white at the bottom left, in a small
//               built-in face (there is no server font to ask for)
//   lacks:      depths other than 32 bits (the memory is XRGB8888)
#pragma once

#include <cstdint>
#include <string>

#include "display/frame_buffer.h"
#include "render/plasma_engine.h"
#include "saver/frame_rate.h"
#include "settings/saver_settings.h"

namespace vt {

// Writes `text` (digits, '.', ' ', 'F', 'P', 'S'; others as blanks) in white into a 32-bit
// picture, its top left corner at (x, y), clipped to the picture. Each glyph is 10x14
// pixels, 12 apart.
void DrawRateText(uint32_t* pixels, int width, int height, int x, int y, const std::string& text);

class PlasmaPainter {
public:
    PlasmaPainter(int width, int height, const SaverSettings& settings, bool alwaysShowRate);
    // The next frame into `pixels` (width x height, rows width x 4 bytes apart); `previous`
    // holds this painter's last frame, or is null (or `pixels` itself) when there is none
    // elsewhere.
    void Paint(uint32_t* pixels, const uint32_t* previous);

private:
    SaverSettings m_settings;
    FrameBuffer m_frame;
    PlasmaEngine m_engine;
    FrameRateLabel m_rate;
    // Which half of the rows this painter's last low-quality frame drew (its own: with one
    // painter per output, the process's parity alone would give one output the same half
    // every time).
    bool m_bParity;
};

}  // namespace vt
