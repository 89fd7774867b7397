// DrawFrame shared out over the engine's worker threads, beside the same engine on one thread
// and the plain scalar kernel on one thread, at 4K and 8K: frame for frame in the same run, so
// all three see the same machine. The time is the threaded frame's; the counters give each
// one's fastest frame in milliseconds, the speedups, the threads used, and the processor time
// the threaded frame cost over all its threads (cpu_ms: what a laptop's battery pays; beside
// one_cpu_ms, the one-thread frame's, both means). The
// thread count follows the cores the process may use, so run it under taskset, e.g.:
//   taskset -c 0-3 bench_render --benchmark_filter=Threads --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>

#include "display/frame_buffer.h"
#include "render/plasma_bands.h"
#include "render/plasma_engine.h"
#include "render/plasma_kernels.h"
#include "render/tick_source.h"
#include "settings/saver_settings.h"

namespace vt {
namespace {

using Clock = std::chrono::steady_clock;

std::unique_ptr<PlasmaEngine> EngineFor(FrameBuffer& fb) {
    auto engine = std::make_unique<PlasmaEngine>();
    SetSaverRandState(1);
    ScriptedTickSource clock = ScriptedTickSource::ForSetup(0, 0);
    engine->Setup(&fb, &DEFAULT_SETTINGS, clock);
    return engine;
}

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec * 1e-9;
}

void Threads(benchmark::State& state, int w, int h) {
    FrameBuffer oneFb(w, h, 32, 1), scalarFb(w, h, 32, 1), sharedFb(w, h, 32, 1);
    for (FrameBuffer* fb : {&oneFb, &scalarFb, &sharedFb})
        std::memset(fb->m_pBits, 0, size_t(fb->m_nPitch) * fb->m_nHeight);
    auto one = EngineFor(oneFb), scalar = EngineFor(scalarFb), shared = EngineFor(sharedFb);
    one->UseRowSplit({1, 0});
    scalar->UseRowSplit({1, 0});
    scalar->UseRowKernel(plasma_rows::ScalarRowKernel());
    const plasma_rows::RowSplit split = plasma_rows::FrameSplit(w, h, 32, false);
    shared->DrawFrame();  // the pool is made at the first shared-out frame, not per frame
    double oneBest = 1e30, scalarBest = 1e30, sharedBest = 1e30, cpu = 0, oneCpu = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const bool parity = g_bFrameParity;
        const Clock::time_point t0 = Clock::now();
        scalar->DrawFrame();
        const Clock::time_point t1 = Clock::now();
        g_bFrameParity = parity;
        const double c1 = CpuSeconds();
        one->DrawFrame();
        const Clock::time_point t2 = Clock::now();
        oneCpu += CpuSeconds() - c1;
        g_bFrameParity = parity;
        const double c0 = CpuSeconds();
        shared->DrawFrame();
        benchmark::ClobberMemory();
        const Clock::time_point t3 = Clock::now();
        cpu += CpuSeconds() - c0;
        ++frames;
        const double seconds = std::chrono::duration<double>(t3 - t2).count();
        scalarBest = std::min(scalarBest, std::chrono::duration<double>(t1 - t0).count());
        oneBest = std::min(oneBest, std::chrono::duration<double>(t2 - t1).count());
        sharedBest = std::min(sharedBest, seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["threads"] = split.threads;
    state.counters["scalar_ms"] = scalarBest * 1e3;
    state.counters["one_ms"] = oneBest * 1e3;
    state.counters["shared_ms"] = sharedBest * 1e3;
    state.counters["vs_one"] = oneBest / sharedBest;
    state.counters["vs_scalar"] = scalarBest / sharedBest;
    state.counters["cpu_ms"] = cpu / double(frames) * 1e3;
    state.counters["one_cpu_ms"] = oneCpu / double(frames) * 1e3;
    state.SetLabel(plasma_rows::ChosenRowKernel().name);
}

double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

BENCHMARK_CAPTURE(Threads, 3840x2160x32, 3840, 2160)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);
BENCHMARK_CAPTURE(Threads, 7680x4320x32, 7680, 4320)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);

}  // namespace
}  // namespace vt
