// The colour tables each frame builds and the phase advance that cycles them.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>

#include "test_plasma_support.h"

namespace vt {
namespace {

using test::Mod;
using test::NewEngine;

// An engine whose three channels give the same values at every table entry: a colour sine
// that is zero but at three places, channel phases pointing there, and no step per entry.
std::unique_ptr<PlasmaEngine> EngineWithChannels(FrameBuffer& fb, int32_t flags, int32_t r,
                                                 int32_t g, int32_t b) {
    auto e = NewEngine();
    test::SetUpQuietly(*e, fb, test::WithFlags(flags));
    // The fields are changed after setup, which leaves phases of its own. The channel speeds stay
    // as set up, so only the first DrawFrame is sure to read the three chosen places; the phases
    // move on after it.
    test::Tamper(*e, [&](PlasmaState& s) {
        std::fill(std::begin(s.m_nColourSine), std::end(s.m_nColourSine), 0);
        const int32_t at[3] = {100, 200, 300}, value[3] = {r, g, b};
        for (int c = 0; c < 3; ++c) {
            // Stored doubled because the table build shifts the sine right by one: 255 goes in as
            // 510 and comes out as 255. At depth 32 with the fractal flag the shift is two, so 128
            // goes in as 256 and comes out as 64.
            s.m_nColourSine[at[c]] = 2 * value[c];
            s.m_nChannelPhase[c] = at[c];
            // With no step per entry, all 1024 entries read the same sine place.
            s.m_nChannelWaves[c] = 0;
        }
    });
    return e;
}

TEST(PlasmaColours, ChannelValuesBecomeDitheredPixelsAtEachDepth) {
    struct Case {
        int depth;
        int32_t flags, r, g, b;
        uint32_t even, odd;  // both 16-bit tables, or the 32-bit table in `even`
    };
    // A 4 is half a step of a five-bit channel, so the two tables round it in opposite directions:
    // at depth 16, 0x0820 has red 1, green 1, blue 0, and 0x0021 has red 0, green 1, blue 1. Green
    // has six bits there, where 4 is one whole step and 2 is the half. Near the top the result
    // must saturate: 252 rounded up would be 32, one more than five bits hold, and would carry
    // into the next channel.
    const Case cases[] = {
        {16, 0, 4, 4, 4, 0x0820, 0x0021},       {15, 0, 4, 4, 4, 0x0401, 0x0020},
        {16, 0, 2, 2, 2, 0x0000, 0x0020},       {15, 0, 2, 2, 2, 0x0000, 0x0000},
        {16, 0, 128, 128, 128, (16u << 11) | (32u << 5) | 16u, (16u << 11) | (32u << 5) | 16u},
        {15, 0, 128, 128, 128, (16u << 10) | (16u << 5) | 16u, (16u << 10) | (16u << 5) | 16u},
        {16, 0, 255, 255, 255, 0xFFFF, 0xFFFF}, {15, 0, 255, 255, 255, 0x7FFF, 0x7FFF},
        {16, 0, 252, 254, 250, 0xFFFF, 0xFFFF}, {15, 0, 252, 254, 250, 0x7FFF, 0x7FFF},
        {16, SETTINGS_FRACTAL, 4, 4, 4, 0x0820, 0x0021},  // no halving at 16 bits
        {32, 0, 128, 128, 128, 0x00808080, 0}, {32, SETTINGS_FRACTAL, 128, 128, 128, 0x00404040, 0},
        {32, 0, 255, 255, 255, 0x00FFFFFF, 0}, {32, SETTINGS_FRACTAL, 255, 255, 255, 0x007F7F7F, 0},
        {32, 0, 1, 2, 3, 0x00010203, 0},
    };
    for (const Case& c : cases) {
        FrameBuffer fb(4, 4, c.depth, 1);
        auto e = EngineWithChannels(fb, c.flags, c.r, c.g, c.b);
        e->DrawFrame();
        // The first entry, the last and one between them; they must agree because the channels do
        // not step.
        for (const int k : {0, 517, 1023}) {
            SCOPED_TRACE(testing::Message() << "depth " << c.depth << " flags " << c.flags << " values "
                                            << c.r << "," << c.g << "," << c.b << " entry " << k);
            if (c.depth == 32) {
                EXPECT_EQ(e->State().m_dwTable32[k], c.even);
            } else {
                EXPECT_EQ(e->State().m_wEvenTable[k], c.even);
                EXPECT_EQ(e->State().m_wOddTable[k], c.odd);
            }
        }
    }
}

TEST(PlasmaColours, OnlyTheTablesOfTheEnginesDepthAreFilled) {
    FrameBuffer fb32(2, 2, 32, 1), fb16(2, 2, 16, 1);
    auto e = NewEngine();
    test::SetUpQuietly(*e, fb32, DEFAULT_SETTINGS);
    // The marker goes in after setup, so whatever changes it can only be the DrawFrame that
    // follows.
    test::Tamper(*e, [](PlasmaState& s) {
        std::fill(std::begin(s.m_wEvenTable), std::end(s.m_wEvenTable), 0xBEEF);
        std::fill(std::begin(s.m_wOddTable), std::end(s.m_wOddTable), 0xBEEF);
    });
    e->DrawFrame();
    EXPECT_TRUE(std::all_of(std::begin(e->State().m_wEvenTable), std::end(e->State().m_wEvenTable), [](uint16_t v) { return v == 0xBEEF; }));
    EXPECT_TRUE(std::all_of(std::begin(e->State().m_wOddTable), std::end(e->State().m_wOddTable), [](uint16_t v) { return v == 0xBEEF; }));

    // The same engine is set up again on a 16-bit buffer, so the choice of tables has to follow
    // the new depth.
    test::SetUpQuietly(*e, fb16, DEFAULT_SETTINGS);
    test::Tamper(*e, [](PlasmaState& s) {
        std::fill(std::begin(s.m_dwTable32), std::end(s.m_dwTable32), 0xDEADBEEFu);
    });
    e->DrawFrame();
    EXPECT_TRUE(std::all_of(std::begin(e->State().m_dwTable32), std::end(e->State().m_dwTable32), [](uint32_t v) { return v == 0xDEADBEEFu; }));
}

// Entry k of call f has red = colour sine[(P0 + f x S0 + k x W0) mod 1024] >> 1, and likewise
// green and blue: the first call uses the phases as Setup left them.
TEST(PlasmaColours, TablesCycleAndSpanTheirWaves) {
    for (const int32_t flags : {0, SETTINGS_FRACTAL}) {
        FrameBuffer fb(8, 4, 32, 1);
        auto e = NewEngine();
        SaverSettings s = test::WithFlags(flags);
        s.waves[1] = 26;  // one channel across 26 periods
        s.waves[2] = -3;  // and one stepping backwards
        test::SetUpQuietly(*e, fb, s);
        test::Tamper(*e, [](PlasmaState& st) { st.m_nChannelSpeed[2] = -101; });
        // Copied before the first DrawFrame, since each call advances the phases; the expected
        // index is then worked out from the start for every call.
        int32_t p0[3], s0[3], w0[3];
        for (int c = 0; c < 3; ++c) {
            p0[c] = e->State().m_nChannelPhase[c];
            s0[c] = e->State().m_nChannelSpeed[c];
            w0[c] = e->State().m_nChannelWaves[c];
        }
        // At depth 32 the fractal flag halves each channel once more, hence one extra shift.
        const int shift = flags ? 2 : 1;
        // 64-bit counters keep the products below from overflowing. The sum goes negative for the
        // backward channel, which is why the index is taken with Mod: a plain % would give a
        // negative one.
        for (int64_t f = 0; f < 4; ++f) {
            e->DrawFrame();
            for (int64_t k = 0; k < 1024; ++k) {
                for (int c = 0; c < 3; ++c) {
                    const int32_t want = e->State().m_nColourSine[Mod(p0[c] + f * s0[c] + k * w0[c], 1024)] >> shift;
                    // Channel 0 sits in bits 16 to 23, channel 1 in bits 8 to 15 and channel 2 in
                    // the lowest eight.
                    const int32_t got = (e->State().m_dwTable32[k] >> (16 - 8 * c)) & 0xFF;
                    ASSERT_EQ(got, want) << "call " << f << " entry " << k << " channel " << c << " flags " << flags;
                }
            }
        }
    }
}

TEST(PlasmaColours, PhasesAdvanceModuloTheirTables) {
    // Depths 8 and 24 get no pixels, yet their phases must advance just the same.
    for (const int depth : {15, 16, 32, 8, 24}) {
        FrameBuffer fb(3, 3, depth, 1);
        auto e = NewEngine();
        test::SetUpQuietly(*e, fb, DEFAULT_SETTINGS);
        test::Tamper(*e, [](PlasmaState& s) {
            // 3 - 26 is -23, which wraps to 1001 in a table of 1024. The step per entry, also 26,
            // must leave no trace in the phase.
            s.m_nChannelPhase[0] = 3;
            s.m_nChannelSpeed[0] = -26;
            s.m_nChannelWaves[0] = 26;
            s.m_nChannelPhase[1] = 1000;
            s.m_nChannelSpeed[1] = 101;
            // Entry number times this step exceeds 32 bits while the table is built; the phase
            // must still end at 1101 - 1024 = 77.
            s.m_nChannelWaves[1] = INT32_MAX;
            s.m_nChannelPhase[2] = 0;
            // INT32_MIN is a multiple of 1024, so this phase stays at 0.
            s.m_nChannelSpeed[2] = INT32_MIN;
            s.m_nChannelWaves[2] = -7;
            s.m_nWavePhase[5] = 16383;
            s.m_nWaveSpeed[5] = 87;
            s.m_nWavePhase[6] = 10;
            s.m_nWaveSpeed[6] = -348;
            // The sum passes INT32_MAX. INT32_MAX is one short of a multiple of 16384, so the
            // phase ends one lower, at 15999.
            s.m_nWavePhase[7] = 16000;
            s.m_nWaveSpeed[7] = INT32_MAX;
        });
        e->DrawFrame();
        SCOPED_TRACE(testing::Message() << "depth " << depth);
        EXPECT_EQ(e->State().m_nChannelPhase[0], 1001);
        EXPECT_EQ(e->State().m_nChannelPhase[1], (1000 + 101) % 1024);
        EXPECT_EQ(e->State().m_nChannelPhase[2], 0);
        EXPECT_EQ(e->State().m_nWavePhase[5], 86);
        EXPECT_EQ(e->State().m_nWavePhase[6], 10 - 348 + 16384);
        EXPECT_EQ(e->State().m_nWavePhase[7], Mod(16000 + int64_t{INT32_MAX}, 16384));
        // The second call must go on from the wrapped values: 1001 becomes 975 and 86 becomes 173,
        // neither wrapping again.
        e->DrawFrame();
        EXPECT_EQ(e->State().m_nChannelPhase[0], 1001 - 26);
        EXPECT_EQ(e->State().m_nWavePhase[5], 86 + 87);
    }
}

}  // namespace
}  // namespace vt
