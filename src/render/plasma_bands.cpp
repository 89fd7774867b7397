#include "render/plasma_bands.h"

#include <algorithm>
#include <cstdlib>

#include "base/worker_threads.h"
#include "base/wrap32.h"

namespace vt::plasma_rows {

namespace {

// One core draws about 1.7 ns per point (bench/render); a frame of more than 4 million points
// (about 7 ms, past 2560x1440 at 32 bits) leaves too little of a 60 Hz refresh for the put
// that follows it, and is drawn on several threads. 640x480 and 1080p stay on one.
constexpr int64_t THREADED_POINTS = 4'000'000;
// Past four threads a 4K frame's drawing is a fraction of its put; each further worker only
// adds a wake-up per frame. An 8K frame still gains up to eight.
constexpr int32_t MOST_AUTOMATIC_THREADS = 8;
constexpr int32_t MOST_FORCED_THREADS = 64;
// About a core's own cache (L2: 256 KiB to 2 MiB per core today), so that a band's odd rows
// find the cache lines they share with its even rows still there; and large enough that the
// kernel's set-up per band (its per-pass tables, about 1 us at 15/16 bits) stays near 1% of
// the band's drawing. At 4K and 32 bits that is 16 rows, 135 bands a frame.
constexpr int64_t BAND_BYTES = 256 * 1024;

Corners StepsDown(const Corners& start, const Corners& step, int32_t steps) {
    Corners c;
    for (int j = 0; j < 4; ++j) c.a[j] = S(U(start.a[j]) + U(step.a[j]) * U(steps));
    return c;
}

// The rows of the pass that starts at row `first` (0 or 1) lying in begin .. end-1.
void DrawPassBand(const RowKernel& kernel, const FramePasses& f, int32_t first,
                  const Corners& start, const Corners& step, int32_t begin, int32_t end) {
    int32_t row = std::max(begin, first);
    if ((row - first) & 1) ++row;
    if (row >= end) return;
    kernel.draw({f.tables, f.bits, f.width, end, row, StepsDown(start, step, (row - first) / 2), step});
}

}  // namespace

void DrawBand(const RowKernel& kernel, const FramePasses& f, int32_t band, int32_t bandRows) {
    const int64_t top = int64_t{band} * bandRows;
    if (bandRows <= 0 || top >= f.height) return;
    const auto begin = static_cast<int32_t>(top);
    const auto end = static_cast<int32_t>(std::min<int64_t>(top + bandRows, f.height));
    if (f.drawEven) DrawPassBand(kernel, f, 0, f.evenStart, f.evenStep, begin, end);
    if (f.drawOdd) DrawPassBand(kernel, f, 1, f.oddStart, f.oddStep, begin, end);
}

int32_t CacheBandRows(int32_t w, int32_t depth) {
    const int64_t rowBytes = int64_t{w} * (depth == 32 ? 4 : 2);
    const int64_t pairs = std::max<int64_t>(1, BAND_BYTES / (2 * rowBytes));
    return static_cast<int32_t>(std::min<int64_t>(pairs * 2, INT32_MAX - 1));
}

int32_t ForcedRowThreads() {
    static const int32_t forced = [] {
        const char* v = std::getenv("VT_RENDER_THREADS");
        if (!v || !*v) return 0;
        char* end = nullptr;
        const long n = std::strtol(v, &end, 10);
        if (*end || n < 1) return 0;
        return static_cast<int32_t>(std::min<long>(n, MOST_FORCED_THREADS));
    }();
    return forced;
}

RowSplit FrameSplit(int32_t w, int32_t h, int32_t depth, bool lowQuality, ThreadUse use) {
    int64_t points = int64_t{w} * h;
    if (depth != 32) points /= 2;  // one point per pair of 15/16-bit pixels
    if (lowQuality) points /= 2;   // half the rows per frame
    const bool many = use == ThreadUse::Many || (use == ThreadUse::BySize && points > THREADED_POINTS);
    int32_t threads = ForcedRowThreads();
    if (threads == 0) threads = many ? std::min(UsableCores(), MOST_AUTOMATIC_THREADS) : 1;
    if (threads <= 1) return {1, 0};
    const int32_t bandRows = CacheBandRows(w, depth);
    const int32_t bands = static_cast<int32_t>((int64_t{h} + bandRows - 1) / bandRows);
    if (bands <= 1) return {1, 0};
    return {std::min(threads, bands), bandRows};
}

}  // namespace vt::plasma_rows
