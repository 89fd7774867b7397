// The part of a copy that lies inside both surfaces: what BitBlt and StretchDIBits of every
// backend copy after cutting the caller's rectangle to the source and to the target.
#pragma once

#include <cstdint>

namespace vt {

struct BlitRect {
    int dx, dy;  // where the first pixel lands in the target
    int sx, sy;  // where it comes from in the source (rows counted from the top)
    int w, h;
};

// A copy of w x h pixels from (sx, sy) of a source of sw x sh to (dx, dy) of a target of
// dw x dh, cut so that it stays inside both; both corners move together, so each pixel still
// lands where it belongs. False when nothing is left (an empty or negative size included).
// Done in 64 bits, so that no argument, however large, overflows.
bool ClipBlit(int64_t dx, int64_t dy, int64_t sx, int64_t sy, int64_t w, int64_t h, int64_t dw,
              int64_t dh, int64_t sw, int64_t sh, BlitRect& out);

}  // namespace vt
