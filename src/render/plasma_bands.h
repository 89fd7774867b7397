// A frame's pixel pass cut into bands of rows, so that several threads can draw one frame:
// the two passes of a frame (even rows, odd rows) as data, any band of their rows drawn
// exactly as the whole passes draw it, and how many threads and rows per band a frame gets.
//
// A row's values depend only on its pass's first values and on how many rows of the pass lie
// above it (each row adds one wrapping step), so a band starts from the first values plus that
// many steps and needs nothing from the band above.
#pragma once

#include <cstdint>

#include "render/plasma_kernels.h"

namespace vt::plasma_rows {

// The passes of one frame, after the colour pass and the phase advance: which are drawn, and
// the first row's values of each and their change per two rows.
struct FramePasses {
    const PlasmaTables* tables;
    uint8_t* bits;
    int32_t width;
    int32_t height;
    bool drawEven, drawOdd;
    Corners evenStart, evenStep;  // row 0
    Corners oddStart, oddStep;    // row 1
};

// Draws band `band` of `bandRows` rows (rows band x bandRows and on, up to the frame's last)
// of the drawn passes with `kernel`: the band's even rows, then its odd rows, every row as the
// whole pass writes it. Band 0 of the frame's height is the frame itself. Any band height
// does, even or odd; the frame's bands are whole row pairs.
void DrawBand(const RowKernel& kernel, const FramePasses& frame, int32_t band, int32_t bandRows);

// How a frame's rows are shared out: `threads` in all (1: the caller alone) over bands of
// `bandRows` rows (0: the whole frame as one band, the single-threaded way).
struct RowSplit {
    int32_t threads;
    int32_t bandRows;
};

// Who decides whether a frame goes to the worker threads. A caller that knows nothing of a
// refresh (the render tool) leaves it to the frame's size; a paced loop, which measures how
// long its frames take against its refresh period, says one thread or all of them.
enum class ThreadUse {
    BySize,  // threads past about 4 million points (2560x1440 at 32 bits), else one
    One,     // the calling thread alone
    Many,    // as many threads as the process may use, at any size
};

// The split for a frame of w x h pixels at `depth`: one thread, one band, where `use` says one
// (BySize: wherever one core draws such a frame well inside a 60 Hz refresh); otherwise as
// many threads as the process may use (up to a few) over bands of row pairs that fit a core's
// own cache. VT_RENDER_THREADS=N forces N threads at every size, whatever `use` says (1: one
// thread, one band).
RowSplit FrameSplit(int32_t w, int32_t h, int32_t depth, bool lowQuality,
                    ThreadUse use = ThreadUse::BySize);

// The rows of a band that holds about a core's own cache's worth of a frame's bytes: whole
// row pairs, at least one.
int32_t CacheBandRows(int32_t w, int32_t depth);

// VT_RENDER_THREADS as read once per process: a count from 1 up, or 0 when it is not set (or
// not a count).
int32_t ForcedRowThreads();

}  // namespace vt::plasma_rows
