// The pixel pass: which rows and pixels a frame writes, from which values, with each switch,
// checked against a slow reference frame built straight from the drawing rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "test_plasma_support.h"

namespace vt {
namespace {

using test::GuardedPixels;
using test::NewEngine;
using test::PixelAt;
using test::SENTINEL;

constexpr int32_t LQ = SETTINGS_LOW_QUALITY;
constexpr int32_t FR = SETTINGS_FRACTAL;
constexpr int32_t DI = SETTINGS_DOUBLE_IMAGE;

// The parity flag is process-wide; each test says where it starts and puts it back.
class PlasmaFrame : public ::testing::Test {
protected:
    void SetUp() override { m_bSavedParity = g_bFrameParity; }
    void TearDown() override { g_bFrameParity = m_bSavedParity; }

private:
    bool m_bSavedParity = false;
};

size_t FrameBytes(int w, int h, int depth) {
    return static_cast<size_t>(w) * h * test::RendererBpp(depth);
}

// Rows whose every pixel differs from the sentinel (at depth 32 no table pixel can equal it).
std::vector<bool> RowsWritten32(const uint8_t* bits, int w, int h) {
    std::vector<bool> rows(h);
    for (int y = 0; y < h; ++y) {
        bool all = true, none = true;
        for (int x = 0; x < w; ++x) {
            const bool untouched = PixelAt(bits, w, 32, x, y) == 0xABABABABu;
            all = all && !untouched;
            none = none && untouched;
        }
        EXPECT_TRUE(all || none) << "row " << y << " was written in part";
        rows[y] = all;
    }
    return rows;
}

// Every depth, every combination of the three switches, sizes from 1x1 up (odd widths and
// heights among them), the default record and one with extreme values: two calls in a row,
// each compared byte for byte with the reference, guard bytes around the pixels included.
TEST_F(PlasmaFrame, MatchesTheReferenceFrameEverywhere) {
    const SaverSettings extreme{INT32_MAX, INT32_MIN, {0, -5, INT32_MAX}, {INT32_MIN, -1, INT32_MAX}, 0};
    const SaverSettings records[] = {DEFAULT_SETTINGS, {26, 403, {26, 26, 26}, {101, 101, 101}, 0},
                                     {-3, -87, {1, 2, 3}, {4, 5, 6}, 0}, extreme};
    const int32_t flagSets[] = {0, LQ, FR, DI, LQ | FR, LQ | DI, FR | DI, LQ | FR | DI};
    const struct { int w, h; } sizes[] = {{7, 5}, {8, 4}, {1, 1}, {2, 1}, {1, 2}, {2, 2}, {3, 3}, {9, 6}, {33, 7}};
    for (const int depth : {15, 16, 32}) {
        for (const int32_t flags : flagSets) {
            for (const auto& size : sizes) {
                for (const SaverSettings& record : records) {
                    SCOPED_TRACE(testing::Message() << "depth " << depth << " flags " << flags << " size "
                                                    << size.w << "x" << size.h << " bump " << record.bumpDensity);
                    FrameBuffer fb(size.w, size.h, depth, 1);
                    const size_t bytes = FrameBytes(size.w, size.h, depth);
                    GuardedPixels pixels(fb, bytes);
                    auto e = NewEngine();
                    test::SetUpQuietly(*e, fb, test::WithFlags(flags, record));
                    std::vector<uint8_t> want(pixels.Bits(), pixels.Bits() + bytes);
                    g_bFrameParity = false;
                    for (int call = 0; call < 2; ++call) {
                        const auto before = test::Snapshot(*e);
                        e->DrawFrame();
                        test::ReferenceFrame(*before, g_bFrameParity, size.w, size.h, want.data());
                        ASSERT_EQ(std::memcmp(pixels.Bits(), want.data(), bytes), 0) << "call " << call;
                        ASSERT_TRUE(pixels.GuardsIntact()) << "call " << call;
                    }
                }
            }
        }
    }
}

TEST_F(PlasmaFrame, LowQualityDrawsEvenThenOddRows) {
    for (const int32_t flags : {LQ, LQ | DI, LQ | FR}) {
        FrameBuffer fb(6, 7, 32, 1);
        auto e = NewEngine();
        test::SetUpQuietly(*e, fb, test::WithFlags(flags));
        g_bFrameParity = false;  // as at process start
        for (int call = 0; call < 4; ++call) {
            std::memset(fb.m_pBits, SENTINEL, FrameBytes(6, 7, 32));
            const int32_t phase = e->State().m_nWavePhase[0];
            e->DrawFrame();
            EXPECT_EQ(g_bFrameParity, call % 2 == 0);
            EXPECT_NE(e->State().m_nWavePhase[0], phase);
            const std::vector<bool> rows = RowsWritten32(fb.m_pBits, 6, 7);
            for (int y = 0; y < 7; ++y)
                EXPECT_EQ(rows[y], (y % 2) == (call % 2)) << "flags " << flags << " call " << call << " row " << y;
        }
    }
}

TEST_F(PlasmaFrame, WithoutLowQualityEveryRowIsDrawnAtEveryCall) {
    for (const bool parity : {false, true}) {
        FrameBuffer fb(5, 6, 32, 1);
        auto e = NewEngine();
        test::SetUpQuietly(*e, fb, test::WithFlags(FR | DI));
        g_bFrameParity = parity;
        std::memset(fb.m_pBits, SENTINEL, FrameBytes(5, 6, 32));
        e->DrawFrame();
        for (const bool row : RowsWritten32(fb.m_pBits, 5, 6)) EXPECT_TRUE(row);
    }
}

// Plain 15/16-bit rows come in pairs; an odd row's pairs start at pixel 1, so its pixel 0 and
// (for an even width) its last pixel are never written.
TEST_F(PlasmaFrame, OddRowsOf16BitFramesLeaveTheirFirstAndLastPixel) {
    for (const int depth : {15, 16}) {
        FrameBuffer fb(640, 480, depth, 1);
        auto e = NewEngine();
        test::SetUpQuietly(*e, fb, DEFAULT_SETTINGS);
        const size_t bytes = FrameBytes(640, 480, depth);
        std::memset(fb.m_pBits, SENTINEL, bytes);
        std::vector<uint8_t> want(fb.m_pBits, fb.m_pBits + bytes);
        const auto before = test::Snapshot(*e);
        e->DrawFrame();
        for (int y = 1; y < 480; y += 2) {
            ASSERT_EQ(PixelAt(fb.m_pBits, 640, depth, 0, y), 0xABABu) << "row " << y;
            ASSERT_EQ(PixelAt(fb.m_pBits, 640, depth, 639, y), 0xABABu) << "row " << y;
        }
        // Pixels come in equal pairs: (0,1), (2,3) ... on even rows, (1,2) ... on odd rows.
        for (int x = 0; x < 640; x += 2) ASSERT_EQ(PixelAt(fb.m_pBits, 640, depth, x, 10), PixelAt(fb.m_pBits, 640, depth, x + 1, 10));
        for (int x = 1; x < 639; x += 2) ASSERT_EQ(PixelAt(fb.m_pBits, 640, depth, x, 11), PixelAt(fb.m_pBits, 640, depth, x + 1, 11));
        test::ReferenceFrame(*before, g_bFrameParity, 640, 480, want.data());
        EXPECT_EQ(std::memcmp(fb.m_pBits, want.data(), bytes), 0) << "depth " << depth;
    }
}

// The pair sums of the engine's current (already advanced) wave phases.
void PairSums(const PlasmaState& e, int64_t p[16]) {
    for (int j = 0; j < 16; ++j)
        p[j] = int64_t{e.m_nWaveTable[e.m_nWavePhase[2 * j]]} + e.m_nWaveTable[e.m_nWavePhase[2 * j + 1]] / 2;
}

uint32_t Pixel32At(const PlasmaState& e, int64_t u, int64_t v) {
    const uint32_t uu = static_cast<uint32_t>(u * 1024), vv = static_cast<uint32_t>(v * 1024);
    return e.m_dwTable32[e.m_nColourSine[uu >> 22] + e.m_nColourSine[vv >> 22]];
}

// With double image, row 0 starts from image 2's top-left values P[8], P[9]; row 1 from image
// 1's, half a vertical step down.
TEST_F(PlasmaFrame, DoubleImageWeavesImage2IntoTheEvenRows) {
    const int h = 6;
    FrameBuffer fb(4, h, 32, 1);
    for (const int32_t flags : {0, DI}) {
        auto e = NewEngine();
        test::SetUpQuietly(*e, fb, test::WithFlags(flags));
        e->DrawFrame();
        int64_t p[16];
        PairSums(e->State(), p);
        const int64_t topU = flags ? p[8] : p[0], topV = flags ? p[9] : p[1];
        EXPECT_EQ(PixelAt(fb.m_pBits, 4, 32, 0, 0), Pixel32At(e->State(), topU, topV)) << flags;
        const int64_t u1 = p[0] + (2 * (p[4] - p[0]) / h) / 2, v1 = p[1] + (2 * (p[5] - p[1]) / h) / 2;
        EXPECT_EQ(PixelAt(fb.m_pBits, 4, 32, 0, 1), Pixel32At(e->State(), u1, v1)) << flags;
    }
}

TEST_F(PlasmaFrame, HeightsOfOneAndTwoDrawTheRowsThereAre) {
    for (const int h : {1, 2}) {
        FrameBuffer fb(5, h, 32, 1);
        GuardedPixels pixels(fb, FrameBytes(5, h, 32));
        auto e = NewEngine();
        test::SetUpQuietly(*e, fb, DEFAULT_SETTINGS);
        e->DrawFrame();
        for (const bool row : RowsWritten32(pixels.Bits(), 5, h)) EXPECT_TRUE(row) << h;
        EXPECT_TRUE(pixels.GuardsIntact()) << h;
    }
}

TEST_F(PlasmaFrame, OtherDepthsGetNoPixelButStillAdvance) {
    for (const int depth : {8, 24, 1, 0, -16}) {
        FrameBuffer fb(6, 4, depth == 24 ? 24 : 16, 1);
        fb.m_nDepth = depth;  // a record describing a depth the renderer doesn't draw
        const size_t bytes = 6 * 4 * 4;
        GuardedPixels pixels(fb, bytes);
        auto e = NewEngine();
        test::SetUpQuietly(*e, fb, test::WithFlags(FR | DI));
        const int32_t wave = e->State().m_nWavePhase[3], channel = e->State().m_nChannelPhase[1];
        e->DrawFrame();
        EXPECT_TRUE(std::all_of(pixels.Bits(), pixels.Bits() + bytes, [](uint8_t b) { return b == SENTINEL; })) << depth;
        EXPECT_TRUE(pixels.GuardsIntact());
        EXPECT_EQ(e->State().m_nWavePhase[3], (wave + e->State().m_nWaveSpeed[3]) & 0x3FFF) << depth;
        EXPECT_EQ(e->State().m_nChannelPhase[1], (channel + e->State().m_nChannelSpeed[1]) & 0x3FF) << depth;
    }
}

TEST_F(PlasmaFrame, Fractal32NeverCarriesBetweenChannels) {
    FrameBuffer fb(320, 200, 32, 1);
    auto e = NewEngine();
    SaverSettings s = test::WithFlags(FR);
    s.bumpDensity = 26;
    test::SetUpQuietly(*e, fb, s);
    for (int call = 0; call < 5; ++call) {
        e->DrawFrame();
        for (uint32_t entry : e->State().m_dwTable32) {
            ASSERT_EQ(entry & 0xFF808080u, 0u) << "channel above 127";
        }
        for (int i = 0; i < 320 * 200; ++i) ASSERT_EQ(PixelAt(fb.m_pBits, 320, 32, i, 0) >> 24, 0u);
    }
}

// An odd width ends a fractal 15/16-bit row in half a pair: its one pixel is written, and
// nothing beyond the row's end (which is the next row's first pixel, or past the buffer).
TEST_F(PlasmaFrame, OddWidthFractalRowsStopAtTheirLastPixel) {
    for (const int depth : {15, 16}) {
        for (const int w : {1, 3, 7}) {
            const int h = 4;
            FrameBuffer fb(w, h, depth, 1);
            const size_t bytes = FrameBytes(w, h, depth);
            GuardedPixels pixels(fb, bytes);
            auto e = NewEngine();
            test::SetUpQuietly(*e, fb, test::WithFlags(FR));
            // A colour sine of zeros makes every written pixel 0, which the sentinel is not.
            test::Tamper(*e, [](PlasmaState& s) { std::fill(std::begin(s.m_nColourSine), std::end(s.m_nColourSine), 0); });
            const auto before = test::Snapshot(*e);
            e->DrawFrame();
            EXPECT_TRUE(pixels.GuardsIntact()) << depth << " " << w;
            std::vector<uint8_t> want(bytes, SENTINEL);
            test::ReferenceFrame(*before, g_bFrameParity, w, h, want.data());
            EXPECT_EQ(std::memcmp(pixels.Bits(), want.data(), bytes), 0) << depth << " " << w;
            // The last pixel of every row was written.
            for (int y = 0; y < h; ++y) EXPECT_NE(PixelAt(pixels.Bits(), w, depth, w - 1, y), 0xABABu);
        }
    }
}

TEST_F(PlasmaFrame, AnEmptyBufferGetsNoPixelButStillAdvances) {
    for (const auto& size : {std::pair{0, 0}, std::pair{0, 5}, std::pair{5, 0}}) {
        FrameBuffer fb(size.first, size.second, 16, 1);
        auto e = NewEngine();
        test::SetUpQuietly(*e, fb, DEFAULT_SETTINGS);
        const int32_t wave = e->State().m_nWavePhase[0];
        e->DrawFrame();
        EXPECT_EQ(e->State().m_nWavePhase[0], (wave + e->State().m_nWaveSpeed[0]) & 0x3FFF);
    }
}

}  // namespace
}  // namespace vt
