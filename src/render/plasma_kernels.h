// The pixel pass of PlasmaEngine: how the interpolated values U and V of a row become pixels.
// A kernel writes one pass (every other row) with one row writer per depth, effect and row
// parity, so that the inner loop carries no test. The plain scalar kernel is the reference
// and the fallback; faster ones use instructions not every x86-64 processor has and are only
// offered where the processor has them. Every kernel writes the same bytes.
#pragma once

#include <cstdint>
#include <span>

#include "render/plasma_state.h"

namespace vt::plasma_rows {

// The four values of a picture at a row: U left, V left, U right, V right (the right-hand
// values belong one step beyond the last column). Also used for their change per two rows.
struct Corners {
    int32_t a[4];
};

// One pass over rows of `width` pixels (positive) at the tables' depth, `bits` pointing at the
// buffer's row 0: rows first, first + 2, ... below `end` (the buffer's height, or the end of a
// band of it), the first from `start`, each next one with the values moved by `step`. An even
// `first` draws even rows, an odd one odd rows. The tables are read as they are when the pass
// is made; depths other than 15, 16 and 32 get nothing. Passes over distinct rows write
// distinct bytes, so they may run on several threads at once.
struct RowPass {
    const PlasmaTables* tables;
    uint8_t* bits;
    int32_t width;
    int32_t end;
    int32_t first;
    Corners start;
    Corners step;
};

struct RowKernel {
    const char* name;
    void (*draw)(const RowPass& pass);
};

// Plain C++, one look-up chain per pixel as the drawing rules say it.
const RowKernel& ScalarRowKernel();
// The same passes with BMI2 shifts and colour-sine entries that point straight into the
// pixel table; null where the processor (or the build's target) lacks BMI2.
const RowKernel* Bmi2RowKernel();

// Every kernel this processor runs, the scalar one first.
std::span<const RowKernel* const> AvailableRowKernels();
// The fastest of them, chosen once per process; the scalar one when the environment variable
// VT_RENDER_SCALAR is set to anything but "" or "0", so that the fallback can be tested and
// compared on any machine.
const RowKernel& ChosenRowKernel();

}  // namespace vt::plasma_rows
