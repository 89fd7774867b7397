// The plain scalar kernel: each row writer is the drawing rule as it reads, one colour-sine
// look-up per value and one table look-up per pixel or pair. It is the reference the faster
// kernels are checked against and the fallback on every processor.
#include <cstddef>
#include <cstdint>

#include "render/plasma_kernels.h"
#include "render/plasma_walk.h"
#include "settings/saver_settings.h"

namespace vt::plasma_rows {

namespace {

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
    for (int32_t i = 0; i < count; ++i, k.Step())
        Store32(row + 4 * size_t(i), pairs[k.Sine(sine)]);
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

void DrawScalar(const RowPass& pass) {
    const PlasmaTables& t = *pass.tables;
    const int32_t w = pass.width;
    const bool fractal = (t.m_nFlags & SETTINGS_FRACTAL) != 0;
    const bool oddRows = (pass.first & 1) != 0;
    if (t.m_nDepth != 15 && t.m_nDepth != 16 && t.m_nDepth != 32) return;

    uint16_t sine[1024];
    for (int i = 0; i < 1024; ++i) sine[i] = ClampedSine(t.m_nColourSine[i]);

    if (t.m_nDepth == 32) {
        const uint32_t* table = t.m_dwTable32;
        if (fractal)
            EveryOtherRow(pass, 4, [&](uint8_t* row, Walk k) {
                Row32Fractal(row, w, k, sine, table);
            });
        else
            EveryOtherRow(pass, 4, [&](uint8_t* row, Walk k) { Row32(row, w, k, sine, table); });
        return;
    }

    const uint16_t* table = oddRows ? t.m_wOddTable : t.m_wEvenTable;
    if (fractal) {
        // The pixel as the lower and as the upper half of a pair, so a pair is one OR.
        uint32_t low[1024], high[1024];
        for (int i = 0; i < 1024; ++i) {
            low[i] = table[i];
            high[i] = uint32_t{table[i]} << 16;
        }
        if (oddRows)
            EveryOtherRow(pass, 2, [&](uint8_t* row, Walk k) {
                Row16Fractal<true>(row, w, k, sine, low, high);
            });
        else
            EveryOtherRow(pass, 2, [&](uint8_t* row, Walk k) {
                Row16Fractal<false>(row, w, k, sine, low, high);
            });
    } else {
        // Both pixels of a pair in one word: one look-up and one store per pair.
        uint32_t pairs[1024];
        for (int i = 0; i < 1024; ++i) pairs[i] = Pair(table[i], table[i]);
        const size_t start = PairsStart(pass.first);
        const int32_t count = PairCount(pass.first, w);
        EveryOtherRow(pass, 2, [&](uint8_t* row, Walk k) {
            Row16(row + start, count, k, sine, pairs);
        });
    }
}

constexpr RowKernel SCALAR{"scalar", DrawScalar};

}  // namespace

const RowKernel& ScalarRowKernel() { return SCALAR; }

}  // namespace vt::plasma_rows
