/*
 * Trims a copy to the part inside both surfaces, each axis on its own.
 */
#include "platform/common/blit_clip.h"

#include <algorithm>

namespace vt {

bool ClipBlit(int64_t dx, int64_t dy, int64_t sx, int64_t sy, int64_t w, int64_t h, int64_t dw,
              int64_t dh, int64_t sw, int64_t sh, BlitRect& out) {
    if (w <= 0 || h <= 0) return false;
    auto cut = [](int64_t& d, int64_t& s, int64_t& n, int64_t dn, int64_t sn) {
        // Both steps only raise d and s, so neither ends negative: d=-5, s=0, n=10, sn=8 gives
        // s=5, n=5, then n=3.
        if (s < 0) { d -= s; n += s; s = 0; }
        if (d < 0) { s -= d; n += d; d = 0; }
        n = std::min({n, sn - s, dn - d});
    };
    cut(dx, sx, w, dw, sw);
    cut(dy, sy, h, dh, sh);
    // Without overlap n is now zero or negative; out stays untouched.
    if (w <= 0 || h <= 0) return false;
    out = {static_cast<int>(dx), static_cast<int>(dy), static_cast<int>(sx),
           static_cast<int>(sy), static_cast<int>(w), static_cast<int>(h)};
    return true;
}

}  // namespace vt
