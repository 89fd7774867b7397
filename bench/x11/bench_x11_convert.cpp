// The conversions that remain once frames go out as they are: the screen copy taken at the
// start of a run (the screen's pixels to the 16-bit copy) and put back at its end (the copy to
// the screen's pixels), one 1920-pixel screen row at a time, on the fast path against the
// generic one every fast path is held to. Pure code: no X server.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/x11/x11_convert.h"

namespace vt {
namespace {

constexpr int ROW = 1920;
constexpr int ROWS = 1080;

void Convert(benchmark::State& state, const PixelLayout& from, const PixelLayout& to,
             PixelConverter::Paths paths) {
    PixelConverter converter;
    if (!converter.Prepare(from, to, paths)) {
        state.SkipWithError("layouts not usable");
        return;
    }
    std::vector<uint8_t> source(static_cast<size_t>(ROW) * ROWS * from.bytesPerPixel);
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 131 + (i >> 9));
    std::vector<uint8_t> target(static_cast<size_t>(ROW) * ROWS * to.bytesPerPixel);
    for (auto _ : state) {
        for (int y = 0; y < ROWS; ++y)
            converter.ConvertRow(source.data() + static_cast<size_t>(y) * ROW * from.bytesPerPixel,
                                 target.data() + static_cast<size_t>(y) * ROW * to.bytesPerPixel, ROW);
        benchmark::ClobberMemory();
    }
    state.counters["ns/pixel"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * ROW * ROWS, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void CopyBack(benchmark::State& state) { Convert(state, LAYOUT_565, LAYOUT_8888, PixelConverter::Paths::Fast); }
void CopyBackGeneric(benchmark::State& state) { Convert(state, LAYOUT_565, LAYOUT_8888, PixelConverter::Paths::Generic); }
void CopyTaken(benchmark::State& state) { Convert(state, LAYOUT_8888, LAYOUT_565, PixelConverter::Paths::Fast); }
void CopyTakenGeneric(benchmark::State& state) { Convert(state, LAYOUT_8888, LAYOUT_565, PixelConverter::Paths::Generic); }

BENCHMARK(CopyBack)->Name("Convert/565to8888/fast")->Unit(benchmark::kMillisecond);
BENCHMARK(CopyBackGeneric)->Name("Convert/565to8888/generic")->Unit(benchmark::kMillisecond);
BENCHMARK(CopyTaken)->Name("Convert/8888to565/fast")->Unit(benchmark::kMillisecond);
BENCHMARK(CopyTakenGeneric)->Name("Convert/8888to565/generic")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt
