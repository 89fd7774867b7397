// The renderer's hot loop: DrawFrame with the kernel chosen for this processor beside the
// plain scalar kernel, frame for frame in the same run, for every depth and effect at the
// screen sizes in use; and a memset of the same buffer, the least any frame can cost.
//
// Each iteration draws one frame with each kernel from the same state (two engines set up
// alike, each with its own buffer, the parity flag put back between them), so both see the
// same machine at the same moment. The benchmark's time is the chosen kernel's frame; the
// counters give each kernel's fastest frame in nanoseconds per pixel and their ratio
// (speedup = scalar / chosen). Run pinned, with repetitions, e.g.:
//   taskset -c 2 bench_render --benchmark_repetitions=5
//                             --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "display/frame_buffer.h"
#include "render/plasma_engine.h"
#include "render/plasma_kernels.h"
#include "render/tick_source.h"
#include "settings/saver_settings.h"

namespace vt {
namespace {

using Clock = std::chrono::steady_clock;

size_t FrameBytes(const FrameBuffer& fb) {
    return static_cast<size_t>(fb.m_nPitch) * static_cast<size_t>(fb.m_nHeight);
}

std::unique_ptr<PlasmaEngine> EngineFor(FrameBuffer& fb, int32_t flags,
                                        const plasma_rows::RowKernel& kernel) {
    auto engine = std::make_unique<PlasmaEngine>();
    SaverSettings s = DEFAULT_SETTINGS;
    s.flags = flags;
    SetSaverRandState(1);  // both engines of a case start from the same waves
    ScriptedTickSource clock = ScriptedTickSource::ForSetup(0, 0);
    engine->Setup(&fb, &s, clock);
    engine->UseRowKernel(kernel);
    return engine;
}

void DrawFrame(benchmark::State& state, int w, int h, int depth, int32_t flags) {
    // A buffer each, so that neither kernel's stores decide where the other's buffer lies
    // (in the cache or not).
    FrameBuffer scalarFb(w, h, depth, 1), chosenFb(w, h, depth, 1);
    std::memset(scalarFb.m_pBits, 0, FrameBytes(scalarFb));
    std::memset(chosenFb.m_pBits, 0, FrameBytes(chosenFb));
    const plasma_rows::RowKernel& chosen = plasma_rows::ChosenRowKernel();
    auto scalar = EngineFor(scalarFb, flags, plasma_rows::ScalarRowKernel());
    auto fast = EngineFor(chosenFb, flags, chosen);
    // The fastest frame of each kernel: on a shared machine the others are slowed by whatever
    // else ran at the time, the fastest one by nothing but the kernel.
    double scalarBest = 1e30, chosenBest = 1e30;
    for (auto _ : state) {
        const bool parity = g_bFrameParity;
        const Clock::time_point t0 = Clock::now();
        scalar->DrawFrame();
        benchmark::ClobberMemory();
        const Clock::time_point t1 = Clock::now();
        g_bFrameParity = parity;  // the same rows for both
        fast->DrawFrame();
        benchmark::ClobberMemory();
        const Clock::time_point t2 = Clock::now();
        const double seconds = std::chrono::duration<double>(t2 - t1).count();
        scalarBest = std::min(scalarBest, std::chrono::duration<double>(t1 - t0).count());
        chosenBest = std::min(chosenBest, seconds);
        state.SetIterationTime(seconds);
    }
    const double pixels = double(w) * h;
    state.counters["scalar_ns_px"] = scalarBest / pixels * 1e9;
    state.counters["chosen_ns_px"] = chosenBest / pixels * 1e9;
    state.counters["speedup"] = scalarBest / chosenBest;
    state.SetLabel(chosen.name);
}

void Memset(benchmark::State& state, int w, int h, int depth) {
    FrameBuffer fb(w, h, depth, 1);
    int fill = 0;
    double best = 1e30;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        std::memset(fb.m_pBits, ++fill, FrameBytes(fb));
        benchmark::DoNotOptimize(fb.m_pBits);
        benchmark::ClobberMemory();
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        best = std::min(best, s);
        state.SetIterationTime(s);
    }
    state.counters["ns_px"] = best / (double(w) * h) * 1e9;
}

constexpr int32_t LQ = SETTINGS_LOW_QUALITY;
constexpr int32_t FR = SETTINGS_FRACTAL;
constexpr int32_t DI = SETTINGS_DOUBLE_IMAGE;

// On a shared machine the fastest of several repetitions is the figure to compare.
double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

#define VT_FRAME(name, ...)                                \
    BENCHMARK_CAPTURE(DrawFrame, name, __VA_ARGS__)        \
        ->UseManualTime()                                  \
        ->ComputeStatistics("min", Fastest)
#define VT_SIZE(name, w, h, depth)                         \
    BENCHMARK_CAPTURE(Memset, name, w, h, depth)           \
        ->UseManualTime()                                  \
        ->ComputeStatistics("min", Fastest);               \
    VT_FRAME(name##_plain, w, h, depth, 0);                \
    VT_FRAME(name##_low_quality, w, h, depth, LQ);         \
    VT_FRAME(name##_fractal, w, h, depth, FR);             \
    VT_FRAME(name##_double_image, w, h, depth, DI)

VT_SIZE(640x480x16, 640, 480, 16);
VT_SIZE(1920x1080x15, 1920, 1080, 15);
VT_SIZE(1920x1080x16, 1920, 1080, 16);
VT_SIZE(1920x1080x32, 1920, 1080, 32);
VT_SIZE(3840x2160x15, 3840, 2160, 15);
VT_SIZE(3840x2160x16, 3840, 2160, 16);
VT_SIZE(3840x2160x32, 3840, 2160, 32);

}  // namespace
}  // namespace vt
