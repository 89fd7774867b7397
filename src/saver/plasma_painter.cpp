// The display mode's frames in memory it is given (what they do and lack: plasma_painter.h).
#include "saver/plasma_painter.h"

#include <chrono>
#include <cstring>

#include "render/tick_source.h"

namespace vt {

namespace {

constexpr uint32_t WHITE = 0x00FFFFFF;  // the saver's text colour
// The face: 5x7 cells, each row's bits from 0x10 (left) to 0x01, drawn twice as large.
constexpr int GLYPH_ROWS = 7, GLYPH_COLUMNS = 5, GLYPH_ZOOM = 2, GLYPH_ADVANCE = 12;
struct Glyph {
    char c;
    uint8_t rows[GLYPH_ROWS];
};
constexpr Glyph FACE[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}}, {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
};

const Glyph* GlyphOf(char c) {
    for (const Glyph& g : FACE)
        if (g.c == c) return &g;
    return nullptr;
}

}  // namespace

void DrawRateText(uint32_t* pixels, int width, int height, int x, int y, const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const Glyph* glyph = GlyphOf(text[i]);
        if (!glyph) continue;
        const int left = x + static_cast<int>(i) * GLYPH_ADVANCE;
        for (int row = 0; row < GLYPH_ROWS * GLYPH_ZOOM; ++row) {
            const int py = y + row;
            if (py < 0 || py >= height) continue;
            const uint8_t bits = glyph->rows[row / GLYPH_ZOOM];
            for (int column = 0; column < GLYPH_COLUMNS * GLYPH_ZOOM; ++column) {
                const int px = left + column;
                if (px < 0 || px >= width) continue;
                if (bits & (0x10 >> (column / GLYPH_ZOOM))) pixels[static_cast<size_t>(py) * width + px] = WHITE;
            }
        }
    }
}

PlasmaPainter::PlasmaPainter(int width, int height, const SaverSettings& settings, bool alwaysShowRate)
    : m_settings(settings), m_frame(width, height, nullptr), m_rate(alwaysShowRate), m_bParity(g_bFrameParity) {
    SteadyTickSource clock;
    m_engine.Setup(&m_frame, &m_settings, clock);
}

void PlasmaPainter::Paint(uint32_t* pixels, const uint32_t* previous) {
    m_frame.m_pBits = reinterpret_cast<uint8_t*>(pixels);
    const bool lowQuality = (m_settings.flags & SETTINGS_LOW_QUALITY) != 0;
    // Half the rows are drawn: the other half is the last frame's, which may lie in the
    // other buffer. DrawFrame flips the parity and then skips the odd rows when it has become
    // true, the even rows when it has become false.
    if (lowQuality && previous && previous != pixels) {
        const size_t width = static_cast<size_t>(m_frame.m_nWidth);
        for (int32_t y = m_bParity ? 0 : 1; y < m_frame.m_nHeight; y += 2)
            std::memcpy(pixels + y * width, previous + y * width, width * 4);
    }
    g_bFrameParity = m_bParity;  // DrawFrame flips it: the other half from our last frame
    m_engine.DrawFrame();
    m_bParity = g_bFrameParity;
    // Where the X11 frames put the text: 30 pixels above the bottom, 10 from the left.
    // The steady clock is CLOCK_MONOTONIC where there is one: the X11 frames' time.
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    const std::string& rate = m_rate.OnFrame(now);
    if (!rate.empty()) DrawRateText(pixels, m_frame.m_nWidth, m_frame.m_nHeight, 10, m_frame.m_nHeight - 30, rate);
}

}  // namespace vt
