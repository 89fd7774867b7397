// The renderer's hot loop against its floor: DrawFrame at the screen sizes in use, plain and
// with each effect, beside a memset of the same buffer (the least any frame can cost).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>
#include <memory>

#include "display/frame_buffer.h"
#include "render/plasma_engine.h"
#include "render/tick_source.h"
#include "settings/saver_settings.h"

namespace vt {
namespace {

size_t FrameBytes(const FrameBuffer& fb) {
    return static_cast<size_t>(fb.m_nPitch) * static_cast<size_t>(fb.m_nHeight);
}

void Account(benchmark::State& state, const FrameBuffer& fb) {
    const int64_t pixels = int64_t{fb.m_nWidth} * fb.m_nHeight;
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(FrameBytes(fb)));
    state.SetItemsProcessed(state.iterations() * pixels);  // items: pixels
    // Seconds per pixel, printed with its SI prefix (e.g. 415ps).
    state.counters["time_per_pixel"] = benchmark::Counter(
        double(pixels), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void DrawFrame(benchmark::State& state, int w, int h, int depth, int32_t flags) {
    FrameBuffer fb(w, h, depth, 1);
    auto engine = std::make_unique<PlasmaEngine>();
    SaverSettings s = DEFAULT_SETTINGS;
    s.flags = flags;
    ScriptedTickSource clock = ScriptedTickSource::ForSetup(0, 0);
    engine->Setup(&fb, &s, clock);
    for (auto _ : state) {
        engine->DrawFrame();
        benchmark::DoNotOptimize(fb.m_pBits);
        benchmark::ClobberMemory();
    }
    Account(state, fb);
}

void Memset(benchmark::State& state, int w, int h, int depth) {
    FrameBuffer fb(w, h, depth, 1);
    int fill = 0;
    for (auto _ : state) {
        std::memset(fb.m_pBits, ++fill, FrameBytes(fb));
        benchmark::DoNotOptimize(fb.m_pBits);
        benchmark::ClobberMemory();
    }
    Account(state, fb);
}

constexpr int32_t LQ = SETTINGS_LOW_QUALITY;
constexpr int32_t FR = SETTINGS_FRACTAL;
constexpr int32_t DI = SETTINGS_DOUBLE_IMAGE;

// On a shared machine the fastest of several repetitions is the figure to compare.
double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

#define VT_CASE(fn, name, ...) BENCHMARK_CAPTURE(fn, name, __VA_ARGS__)->ComputeStatistics("min", Fastest)
#define VT_SIZE(name, w, h, depth)                                  \
    VT_CASE(Memset, name, w, h, depth);                             \
    VT_CASE(DrawFrame, name##_plain, w, h, depth, 0);               \
    VT_CASE(DrawFrame, name##_low_quality, w, h, depth, LQ);        \
    VT_CASE(DrawFrame, name##_fractal, w, h, depth, FR);            \
    VT_CASE(DrawFrame, name##_double_image, w, h, depth, DI)

VT_SIZE(640x480x15, 640, 480, 15);
VT_SIZE(640x480x16, 640, 480, 16);
VT_SIZE(640x480x32, 640, 480, 32);
VT_SIZE(1920x1080x32, 1920, 1080, 32);

}  // namespace
}  // namespace vt
