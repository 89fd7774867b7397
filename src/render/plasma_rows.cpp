#include "render/plasma_rows.h"

#include <cstddef>
#include <cstring>

#include "platform/common/wrap32.h"
#include "settings/saver_settings.h"

namespace vt::plasma_rows {

namespace {

// U and V walking along a row in fixed point: a value F stands as F x 1024 modulo 2^32, so the
// top ten bits are the colour-sine index and the wrap-around is the sine's period.
struct Walk {
    uint32_t u, v, du, dv;

    void Step() {
        u += du;
        v += dv;
    }
    // The sine index of the current point, 0..1020.
    uint32_t Sine(const uint16_t* sine) const { return uint32_t{sine[u >> 22]} + sine[v >> 22]; }
    // The pattern index of the fractal effect: sharp edges from the XOR of U and V. Written as
    // the XOR of the two sine positions, which equals (u ^ v) >> 22 and reuses their shifts.
    uint32_t Pattern() const { return (u >> 22) ^ (v >> 22); }
};

// Two divisions per row, none per pixel.
Walk StartWalk(const Corners& c, int32_t w) {
    const int32_t q0 = S(U(c.a[2]) - U(c.a[0])) / w;
    const int32_t q1 = S(U(c.a[3]) - U(c.a[1])) / w;
    return {U(c.a[0]) << 10, U(c.a[1]) << 10, U(q0) << 10, U(q1) << 10};
}

// Pixels go through memcpy: the buffer is plain bytes, and an odd row's pairs start at an odd
// pixel. Compilers make single stores of these.
void Store16(uint8_t* p, uint32_t pixel) {
    const uint16_t v = static_cast<uint16_t>(pixel);
    std::memcpy(p, &v, 2);
}
void Store32(uint8_t* p, uint32_t pixel) { std::memcpy(p, &pixel, 4); }
// Two 16-bit pixels, `first` at the lower address.
uint32_t Pair(uint32_t first, uint32_t second) { return first | second << 16; }

void Row32(uint8_t* row, int32_t w, Walk k, const uint16_t* sine, const uint32_t* table) {
#pragma GCC unroll 4
    for (int32_t x = 0; x < w; ++x, k.Step()) Store32(row + 4 * size_t(x), table[k.Sine(sine)]);
}

// Each pixel the sum of a sine colour and a pattern colour, both at half brightness.
void Row32Fractal(uint8_t* row, int32_t w, Walk k, const uint16_t* sine, const uint32_t* table) {
#pragma GCC unroll 4
    for (int32_t x = 0; x < w; ++x, k.Step())
        Store32(row + 4 * size_t(x), table[k.Sine(sine)] + table[k.Pattern()]);
}

// One point per pair of equal pixels, at the pair's number 2k; `pairs` holds each table pixel
// twice over. Even rows start their pairs at pixel 0, odd rows at pixel 1 (brickwork); an odd
// row's pixel 0, and its last pixel when the width is even, are left as they were.
void Row16(uint8_t* row, int32_t count, Walk k, const uint16_t* sine, const uint32_t* pairs) {
    k.du *= 2;
    k.dv *= 2;
#pragma GCC unroll 4
    for (int32_t i = 0; i < count; ++i, k.Step()) Store32(row + 4 * size_t(i), pairs[k.Sine(sine)]);
}

// Each pair holds the sine colour and the pattern colour of one point: sine first on even rows
// (point at the pair's second pixel), pattern first on odd rows (point at its first pixel), so
// that the two interleave like a chessboard. An odd width ends in half a pair: only its first
// pixel lies inside the row, and nothing is written past the row's end.
template <bool OddRow>
void Row16Fractal(uint8_t* row, int32_t w, Walk k, const uint16_t* sine, const uint32_t* low,
                  const uint32_t* high) {
    if (!OddRow) k.Step();
    k.du *= 2;
    k.dv *= 2;
    const int32_t count = w / 2;
#pragma GCC unroll 4
    for (int32_t i = 0; i < count; ++i, k.Step()) {
        const uint32_t s = k.Sine(sine), t = k.Pattern();
        Store32(row + 4 * size_t(i), OddRow ? low[t] | high[s] : low[s] | high[t]);
    }
    if (w & 1) Store16(row + 4 * size_t(count), low[OddRow ? k.Pattern() : k.Sine(sine)]);
}

template <class WriteRow>
void EveryOtherRow(uint8_t* bits, size_t rowBytes, int32_t w, int32_t h, int32_t first,
                   Corners c, const Corners& step, WriteRow writeRow) {
    for (int64_t y = first; y < h; y += 2) {
        writeRow(bits + static_cast<size_t>(y) * rowBytes, StartWalk(c, w));
        for (int j = 0; j < 4; ++j) c.a[j] = S(U(c.a[j]) + U(step.a[j]));
    }
}

}  // namespace

Pass::Pass(const PlasmaTables& tables, uint8_t* bits, int32_t width, int32_t height)
    : m_tables(tables), m_pBits(bits), m_nWidth(width), m_nHeight(height) {
    for (int i = 0; i < 1024; ++i) {
        const int32_t v = tables.m_nColourSine[i];
        m_wSine[i] = static_cast<uint16_t>(v < 0 ? 0 : v > 510 ? 510 : v);
    }
}

void Pass::Draw(int32_t first, Corners start, const Corners& step) const {
    const PlasmaTables& t = m_tables;
    const int32_t w = m_nWidth;
    const bool fractal = (t.m_nFlags & SETTINGS_FRACTAL) != 0;
    const bool oddRows = (first & 1) != 0;
    const uint16_t* sine = m_wSine;
    auto rows = [&](size_t bytesPerPixel, auto writeRow) {
        EveryOtherRow(m_pBits, bytesPerPixel * size_t(w), w, m_nHeight, first, start, step,
                      writeRow);
    };

    if (t.m_nDepth == 32) {
        const uint32_t* table = t.m_dwTable32;
        if (fractal)
            rows(4, [&](uint8_t* row, Walk k) { Row32Fractal(row, w, k, sine, table); });
        else
            rows(4, [&](uint8_t* row, Walk k) { Row32(row, w, k, sine, table); });
        return;
    }
    if (t.m_nDepth != 15 && t.m_nDepth != 16) return;

    const uint16_t* table = oddRows ? t.m_wOddTable : t.m_wEvenTable;
    if (fractal) {
        // The pixel as the lower and as the upper half of a pair, so a pair is one OR.
        uint32_t low[1024], high[1024];
        for (int i = 0; i < 1024; ++i) {
            low[i] = table[i];
            high[i] = uint32_t{table[i]} << 16;
        }
        if (oddRows)
            rows(2, [&](uint8_t* row, Walk k) { Row16Fractal<true>(row, w, k, sine, low, high); });
        else
            rows(2, [&](uint8_t* row, Walk k) { Row16Fractal<false>(row, w, k, sine, low, high); });
    } else {
        // Both pixels of a pair in one word: one look-up and one store per pair.
        uint32_t pairs[1024];
        for (int i = 0; i < 1024; ++i) pairs[i] = Pair(table[i], table[i]);
        if (oddRows)
            rows(2, [&](uint8_t* row, Walk k) { Row16(row + 2, (w - 1) / 2, k, sine, pairs); });
        else
            rows(2, [&](uint8_t* row, Walk k) { Row16(row, w / 2, k, sine, pairs); });
    }
}

}  // namespace vt::plasma_rows
