// The pixel pass of PlasmaEngine: how the interpolated values U and V of a row become pixels,
// one writer per depth, effect and row parity, so that the inner loop carries no test.
#pragma once

#include <cstdint>

#include "render/plasma_state.h"

namespace vt::plasma_rows {

// The four values of a picture at a row: U left, V left, U right, V right (the right-hand
// values belong one step beyond the last column). Also used for their change per two rows.
struct Corners {
    int32_t a[4];
};

// Draws every other row of one buffer with the tables' depth (15, 16 or 32), fractal switch
// and colours, as they are when the pass is made (one pass per frame).
class Pass {
public:
    Pass(const PlasmaTables& tables, uint8_t* bits, int32_t width, int32_t height);

    // Rows first, first + 2, ... below the height, the first from `start`, each next one with
    // the values moved by `step`. An even `first` draws even rows, an odd one odd rows.
    void Draw(int32_t first, Corners start, const Corners& step) const;

private:
    const PlasmaTables& m_tables;
    uint8_t* m_pBits;
    int32_t m_nWidth;
    int32_t m_nHeight;
    // The frame's colour sine, clamped to 0..510 so that the sum of two entries always lies
    // inside the 1024-entry pixel tables without a mask in the inner loop; 16 bits to keep the
    // tables the loop reads small in the cache.
    uint16_t m_wSine[1024];
};

}  // namespace vt::plasma_rows
