// Frames shared out over worker threads in bands against the single-threaded frame: the same
// bytes for every depth, switch and awkward size, bands that end on odd rows included, with
// the guard bytes around the frame intact; and which frames are shared out at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "base/worker_threads.h"
#include "render/plasma_bands.h"
#include "render/plasma_kernels.h"
#include "test_plasma_support.h"

namespace vt {
namespace {

using plasma_rows::RowKernel;
using plasma_rows::RowSplit;
using test::Drawing;
using test::GuardedPixels;

class PlasmaThreads : public test::EngineGlobalsKept {};

// Four calls each (both halves of the low-quality switch twice), on the scalar kernel and on
// the chosen one. One engine per split draws every case, each case from a fresh set-up: its
// pool is made once and serves frames of every size, as a run's engine does frame after frame.
TEST_F(PlasmaThreads, SharedOutFramesAreSingleThreadedBytes) {
    constexpr int32_t LQ = SETTINGS_LOW_QUALITY, FR = SETTINGS_FRACTAL, DI = SETTINGS_DOUBLE_IMAGE;
    const int32_t flagSets[] = {0, LQ, FR, DI, LQ | FR, LQ | DI, FR | DI, LQ | FR | DI};
    const struct { int w, h; } sizes[] = {{1, 1}, {3, 1}, {1, 2}, {5, 2}, {2, 3}, {7, 3},
                                          {33, 3}, {16, 5}, {65, 7}, {31, 12}, {127, 13}, {333, 9}};
    // Threads in all and rows per band: bands of one row, of odd counts (every boundary after
    // the first on an odd row, or alternating), of row pairs, more threads than bands, and
    // bands drawn one after the other on the caller's thread.
    const RowSplit splits[] = {{2, 1}, {3, 3}, {4, 2}, {2, 5}, {8, 1}, {3, 4}, {1, 3}};
    constexpr size_t SPLITS = sizeof splits / sizeof splits[0];
    std::unique_ptr<PlasmaEngine> want = test::NewEngine(), got[SPLITS];
    const auto start = std::make_unique<PlasmaState>();
    want->UseRowSplit({1, 0});
    for (size_t i = 0; i < SPLITS; ++i) {
        got[i] = test::NewEngine();
        got[i]->UseRowSplit(splits[i]);
    }
    const SaverSettings steep{26, 403, {26, 26, 26}, {101, 101, 101}, 0};
    const RowKernel* kernels[] = {&plasma_rows::ScalarRowKernel(), &plasma_rows::ChosenRowKernel()};
    for (const RowKernel* kernel : kernels) {
        want->UseRowKernel(*kernel);
        for (auto& engine : got) engine->UseRowKernel(*kernel);
        for (const int depth : {15, 16, 32}) {
            for (const int32_t flags : flagSets) {
                // The set-up's sines once per depth and switches; every size starts from it.
                FrameBuffer any(1, 1, depth, 1);
                SetSaverRandState(777);
                test::SetUpQuietly(*want, any, test::WithFlags(flags, flags & FR ? steep : DEFAULT_SETTINGS));
                const std::unique_ptr<PlasmaState> setUp = test::Snapshot(*want);
                for (const auto& size : sizes) {
                    for (size_t i = 0; i < SPLITS; ++i) {
                        SCOPED_TRACE(testing::Message()
                                     << kernel->name << " depth " << depth << " flags " << flags
                                     << " size " << size.w << "x" << size.h << " threads "
                                     << splits[i].threads << " band rows " << splits[i].bandRows);
                        const size_t bytes = size_t(size.w) * size.h * test::RendererBpp(depth);
                        FrameBuffer wantFb(size.w, size.h, depth, 1), gotFb(size.w, size.h, depth, 1);
                        GuardedPixels wantPixels(wantFb, bytes), gotPixels(gotFb, bytes);
                        // Both from the same set-up, each drawing into its own buffer.
                        *start = *setUp;
                        start->m_pBuffer = &wantFb;
                        want->LoadState(*start);
                        start->m_pBuffer = &gotFb;
                        got[i]->LoadState(*start);
                        g_bFrameParity = false;
                        for (int call = 0; call < 4; ++call) {
                            const bool parity = g_bFrameParity;
                            want->DrawFrame();
                            g_bFrameParity = parity;
                            got[i]->DrawFrame();
                            ASSERT_EQ(std::memcmp(gotPixels.Bits(), wantPixels.Bits(), bytes), 0)
                                << "call " << call;
                            ASSERT_TRUE(gotPixels.GuardsIntact()) << "call " << call;
                        }
                    }
                }
            }
        }
    }
}

// A 4K frame on 3 threads in bands of row pairs, as a real run shares it out, with the band
// boundaries where the cache puts them: the same bytes as on one thread.
TEST_F(PlasmaThreads, FourKInCacheSizedBandsIsTheSameFrame) {
    for (const int depth : {16, 32}) {
        SCOPED_TRACE(testing::Message() << "depth " << depth);
        const int w = 3840, h = 2160;
        const size_t bytes = size_t(w) * h * test::RendererBpp(depth);
        Drawing want(w, h, depth, bytes), got(w, h, depth, bytes);
        SetSaverRandState(99);
        test::SetUpQuietly(*want.engine, want.fb, DEFAULT_SETTINGS);
        SetSaverRandState(99);
        test::SetUpQuietly(*got.engine, got.fb, DEFAULT_SETTINGS);
        want.engine->UseRowSplit({1, 0});
        got.engine->UseRowSplit({3, plasma_rows::CacheBandRows(w, depth)});
        for (int call = 0; call < 2; ++call) {
            const bool parity = g_bFrameParity;
            want.engine->DrawFrame();
            g_bFrameParity = parity;
            got.engine->DrawFrame();
            ASSERT_EQ(std::memcmp(got.pixels.Bits(), want.pixels.Bits(), bytes), 0) << "call " << call;
            ASSERT_TRUE(got.pixels.GuardsIntact());
        }
    }
}

// Small screens stay on one thread; a 4K screen at 32 bits is shared out wherever the process
// may use more than one core; VT_RENDER_THREADS=N gives N threads at every size that has as
// many bands (CI runs these tests once with N = 1).
TEST(PlasmaThreadSplit, OnlyFramesTooLargeForOneCoreAreShared) {
    const int32_t forced = plasma_rows::ForcedRowThreads();
    const struct { int w, h, depth; bool lowQuality; } small[] = {
        {640, 480, 16, false}, {1920, 1080, 32, false}, {1920, 1200, 32, false},
        {2560, 1440, 32, false}, {3840, 2160, 16, true}};
    for (const auto& f : small) {
        SCOPED_TRACE(testing::Message() << f.w << "x" << f.h << "x" << f.depth << " lq " << f.lowQuality);
        const RowSplit split = plasma_rows::FrameSplit(f.w, f.h, f.depth, f.lowQuality);
        EXPECT_EQ(split.threads, forced ? forced : 1);
        EXPECT_EQ(split.bandRows == 0, split.threads == 1);
    }
    for (const auto& [w, h] : {std::pair{3840, 2160}, std::pair{7680, 4320}}) {
        const RowSplit big = plasma_rows::FrameSplit(w, h, 32, false);
        const int32_t want = forced ? forced : std::min(UsableCores(), 8);
        EXPECT_EQ(big.threads, want) << w << "x" << h;
        if (big.threads > 1) {
            EXPECT_EQ(big.bandRows % 2, 0) << "whole row pairs";
            EXPECT_GE(int64_t{big.bandRows} * w * 4, 64 * 1024) << "a cache's worth, not a row";
            EXPECT_LE(int64_t{big.bandRows} * w * 4, 512 * 1024);
        }
    }
}

// A paced loop says one thread or many whatever the size: one keeps a 4K frame on the caller's
// thread, many shares out even a 640x480 one (it has bands to share); the engine reports the
// threads its last frame was drawn on. VT_RENDER_THREADS still wins.
TEST_F(PlasmaThreads, ThreadUseOverridesTheSize) {
    using plasma_rows::ThreadUse;
    const int32_t forced = plasma_rows::ForcedRowThreads();
    const int32_t many = forced ? forced : std::min(UsableCores(), 8);
    const struct { int w, h; ThreadUse use; int32_t threads; } cases[] = {
        {3840, 2160, ThreadUse::One, forced ? forced : 1},
        {640, 480, ThreadUse::Many, std::min(many, 5)},  // 480 rows in bands of 102
        {640, 480, ThreadUse::BySize, forced ? std::min(forced, 5) : 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " use " << int(c.use));
        const RowSplit split = plasma_rows::FrameSplit(c.w, c.h, 32, false, c.use);
        EXPECT_EQ(split.threads, c.threads);
        Drawing drawing(c.w, c.h, 32, size_t(c.w) * c.h * 4);
        test::SetUpQuietly(*drawing.engine, drawing.fb, DEFAULT_SETTINGS);
        drawing.engine->UseThreads(c.use);
        drawing.engine->DrawFrame();
        EXPECT_EQ(drawing.engine->FrameThreads(), c.threads);
    }
}

}  // namespace
}  // namespace vt
