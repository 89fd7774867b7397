// What every kernel of the pixel pass shares: the fixed-point walk of U and V along a row, the
// visit of every other row, the clamped colour sine, and byte-wise pixel stores.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/wrap32.h"
#include "render/plasma_kernels.h"

namespace vt::plasma_rows {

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
inline Walk StartWalk(const Corners& c, int32_t w) {
    const int32_t q0 = S(U(c.a[2]) - U(c.a[0])) / w;
    const int32_t q1 = S(U(c.a[3]) - U(c.a[1])) / w;
    return {U(c.a[0]) << 10, U(c.a[1]) << 10, U(q0) << 10, U(q1) << 10};
}

// Calls writeRow(row, walk) for the pass's rows, top to bottom.
template <class WriteRow>
void EveryOtherRow(const RowPass& pass, size_t bytesPerPixel, WriteRow writeRow) {
    const size_t rowBytes = bytesPerPixel * static_cast<size_t>(pass.width);
    Corners c = pass.start;
    for (int64_t y = pass.first; y < pass.end; y += 2) {
        writeRow(pass.bits + static_cast<size_t>(y) * rowBytes, StartWalk(c, pass.width));
        for (int j = 0; j < 4; ++j) c.a[j] = S(U(c.a[j]) + U(pass.step.a[j]));
    }
}

// The colour sine clamped to 0..510, so that the sum of two entries always lies inside the
// 1024-entry pixel tables without a mask in the inner loop. The set-up's values are 0..510
// already; the clamp keeps a tampered state from reading outside a table.
inline uint16_t ClampedSine(int32_t v) {
    return static_cast<uint16_t>(v < 0 ? 0 : v > 510 ? 510 : v);
}

// Pixels go through memcpy: the buffer is plain bytes, and an odd row's pairs start at an odd
// pixel. Compilers make single stores of these.
inline void Store16(uint8_t* p, uint32_t pixel) {
    const uint16_t v = static_cast<uint16_t>(pixel);
    std::memcpy(p, &v, 2);
}
inline void Store32(uint8_t* p, uint32_t pixel) { std::memcpy(p, &pixel, 4); }

// The first pixel of each plain 15/16-bit pair: even rows start their pairs at pixel 0, odd
// rows at pixel 1 (brickwork), and an odd row has one pair fewer.
inline size_t PairsStart(int32_t first) { return (first & 1) ? 2 : 0; }
inline int32_t PairCount(int32_t first, int32_t w) { return (first & 1) ? (w - 1) / 2 : w / 2; }

}  // namespace vt::plasma_rows
