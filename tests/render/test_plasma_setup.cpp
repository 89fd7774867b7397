// The engine's set-up: the process generator, the draws the clock costs, the waves and
// channels drawn from it, and the two sine tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <cstdint>

#include "test_plasma_support.h"

namespace vt {
namespace {

using test::Advance;
using test::NewEngine;
using test::SETUP_DRAWS;
using test::StateBefore;
using test::StateDrawing;

class PlasmaSetup : public ::testing::Test {
protected:
    void SetUp() override { m_nSaved = SaverRandState(); }
    void TearDown() override { SetSaverRandState(m_nSaved); }

    FrameBuffer m_fb{4, 4, 16, 1};
    std::unique_ptr<PlasmaEngine> m_e = NewEngine();

private:
    uint32_t m_nSaved = 0;
};

TEST_F(PlasmaSetup, GeneratorIsTheClassicLcgFromOne) {
    SetSaverRandState(1);
    EXPECT_EQ(SaverRand(), 41);
    EXPECT_EQ(SaverRand(), 18467);
    EXPECT_EQ(SaverRand(), 6334);
    EXPECT_EQ(SaverRand(), 26500);
    EXPECT_EQ(SaverRandState(), Advance(1, 4));
}

TEST_F(PlasmaSetup, ReadsTheRecordAndOnlyTheDepthOfTheBuffer) {
    SaverSettings s{5, 40, {3, 7, 11}, {13, 17, 19}, 0x19};
    FrameBuffer fb32(3, 2, 32, 1);
    test::SetUpQuietly(*m_e, fb32, s);
    s.bumpDensity = 9;  // a later change of the record has no effect
    EXPECT_EQ(m_e->State().m_pBuffer, &fb32);
    EXPECT_EQ(m_e->State().m_nDepth, 32);
    EXPECT_EQ(m_e->State().m_nFlags, 0x19);
    EXPECT_EQ(m_e->State().m_nBumpDensity, 5);
    const int32_t speeds[3] = {13, 17, 19};
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(m_e->State().m_nChannelWaves[c], s.waves[c]);
        EXPECT_EQ(std::abs(m_e->State().m_nChannelSpeed[c]), speeds[c]);
        EXPECT_GE(m_e->State().m_nChannelPhase[c], 0);
        EXPECT_LE(m_e->State().m_nChannelPhase[c], 1023);
    }
    for (int i = 0; i < 32; ++i) {
        EXPECT_GE(m_e->State().m_nWavePhase[i], 0);
        EXPECT_LE(m_e->State().m_nWavePhase[i], 16383);
    }
}

// Every draw Setup makes, in order, from a known state: the waves' speed, sign and phase draws,
// then the channels' sign and phase draws.
TEST_F(PlasmaSetup, DrawsEveryValueInOrderFromTheGenerator) {
    const uint32_t start = 12345;
    SetSaverRandState(start);
    const SaverSettings s{1, 100, {1, 1, 1}, {30, 40, 50}, 0};
    test::SetUpQuietly(*m_e, m_fb, s);

    uint32_t st = start;
    auto draw = [&] { return test::DrawOf(st = test::NextState(st)); };
    for (int i = 0; i < 32; ++i) {
        const int32_t r = draw();
        int32_t speed = static_cast<int32_t>((r * 3.051850947599719e-05 + 1.0) * 100);
        if (draw() > 0x3FFF) speed = -speed;
        if (i & 1) speed *= 2;
        EXPECT_EQ(m_e->State().m_nWaveSpeed[i], speed) << "wave " << i;
        EXPECT_EQ(m_e->State().m_nWavePhase[i], draw() / 2) << "wave " << i;
    }
    for (int c = 0; c < 3; ++c) {
        const int32_t sign = draw() > 0x3FFF ? -1 : 1;
        EXPECT_EQ(m_e->State().m_nChannelSpeed[c], sign * s.speeds[c]) << "channel " << c;
        EXPECT_EQ(m_e->State().m_nChannelPhase[c], draw() / 32) << "channel " << c;
    }
    EXPECT_EQ(SaverRandState(), st);
}

// (tick / 7) & 0xFFF draws are discarded before anything is drawn for the waves.
TEST_F(PlasmaSetup, DiscardsDrawsByTheTickCount) {
    struct Case {
        uint32_t tick;
        uint64_t discarded;
    };
    const Case cases[] = {{0, 0},          {6, 0},          {7, 1},           {13, 1},
                          {4095 * 7, 4095}, {4095 * 7 + 6, 4095}, {4096 * 7, 0}, {4097 * 7, 1},
                          {0xFFFFFFFFu, (0xFFFFFFFFu / 7) & 0xFFF}};
    for (const Case& c : cases) {
        SetSaverRandState(777);
        ScriptedTickSource clock = ScriptedTickSource::ForSetup(c.tick, 0);
        m_e->Setup(&m_fb, &DEFAULT_SETTINGS, clock);
        EXPECT_EQ(SaverRandState(), Advance(777, c.discarded + SETUP_DRAWS)) << "tick " << c.tick;
    }
}

// The wait for the clock draws once for every reading that still equals the first one.
TEST_F(PlasmaSetup, DrawsOncePerUnchangedClockReadingWhileWaiting) {
    for (uint64_t spins : {uint64_t{0}, uint64_t{1}, uint64_t{2}, uint64_t{1000}}) {
        SetSaverRandState(99);
        ScriptedTickSource clock = ScriptedTickSource::ForSetup(3, spins);
        m_e->Setup(&m_fb, &DEFAULT_SETTINGS, clock);
        EXPECT_EQ(SaverRandState(), Advance(99, spins + SETUP_DRAWS)) << spins;
        EXPECT_EQ(clock.Calls(), spins + 3) << spins;  // tick, wait start, polls, the change
    }
    // A hand-written clock: tick 20 (two discards), wait from 50, two polls still at 50.
    SetSaverRandState(99);
    ScriptedTickSource clock({20, 50, 50, 50, 49});
    m_e->Setup(&m_fb, &DEFAULT_SETTINGS, clock);
    EXPECT_EQ(SaverRandState(), Advance(99, 2 + 2 + SETUP_DRAWS));
    EXPECT_EQ(clock.Calls(), 5u);
}

TEST_F(PlasmaSetup, ASecondSetupContinuesTheGenerator) {
    SetSaverRandState(1);
    test::SetUpQuietly(*m_e, m_fb, DEFAULT_SETTINGS);
    int32_t first[32];
    std::copy(std::begin(m_e->State().m_nWavePhase), std::end(m_e->State().m_nWavePhase), first);
    test::SetUpQuietly(*m_e, m_fb, DEFAULT_SETTINGS);
    EXPECT_EQ(SaverRandState(), Advance(1, 2 * SETUP_DRAWS));
    EXPECT_FALSE(std::equal(std::begin(first), std::end(first), m_e->State().m_nWavePhase));
}

// A draw of 16383 keeps the sign, 16384 flips it: for a wave's speed and a channel's speed.
TEST_F(PlasmaSetup, SignDrawsAbove16383AreNegative) {
    struct Case {
        int32_t draw;
        bool negative;
    };
    for (const Case c : {Case{16383, false}, Case{16384, true}, Case{0, false}, Case{32767, true}}) {
        const uint32_t signState = StateDrawing(c.draw);
        // Wave 0's sign is the second draw.
        SetSaverRandState(StateBefore(signState, 2));
        test::SetUpQuietly(*m_e, m_fb, DEFAULT_SETTINGS);
        EXPECT_EQ(m_e->State().m_nWaveSpeed[0] < 0, c.negative) << c.draw;
        // The red channel's sign comes after the 96 wave draws.
        SetSaverRandState(StateBefore(signState, 97));
        test::SetUpQuietly(*m_e, m_fb, DEFAULT_SETTINGS);
        EXPECT_EQ(m_e->State().m_nChannelSpeed[0], c.negative ? -26 : 26) << c.draw;
    }
}

// The speed draw scales the movement speed by 1 + r / 32767: 0 gives it exactly, 32767 twice;
// odd waves are doubled on top.
TEST_F(PlasmaSetup, WaveSpeedsSpanOneToTwiceTheMovement) {
    struct Case {
        int32_t movement, draw, even, odd;
    };
    const Case cases[] = {{3, 0, 3, 6},       {3, 32767, 6, 12},     {403, 0, 403, 806},
                          {403, 32767, 806, 1612}, {87, 16383, 130, 260}};
    for (const Case& c : cases) {
        SaverSettings s = DEFAULT_SETTINGS;
        s.movementSpeed = c.movement;
        // Wave 0's speed draw is the first, wave 1's the fourth.
        SetSaverRandState(StateBefore(StateDrawing(c.draw), 1));
        test::SetUpQuietly(*m_e, m_fb, s);
        EXPECT_EQ(std::abs(m_e->State().m_nWaveSpeed[0]), c.even) << c.movement << " " << c.draw;
        SetSaverRandState(StateBefore(StateDrawing(c.draw), 4));
        test::SetUpQuietly(*m_e, m_fb, s);
        EXPECT_EQ(std::abs(m_e->State().m_nWaveSpeed[1]), c.odd) << c.movement << " " << c.draw;
    }
    // And over many set-ups every wave stays inside its band.
    for (const int32_t movement : {3, 87, 403}) {
        SaverSettings s = DEFAULT_SETTINGS;
        s.movementSpeed = movement;
        for (int run = 0; run < 50; ++run) {
            test::SetUpQuietly(*m_e, m_fb, s);
            for (int i = 0; i < 32; ++i) {
                const int32_t low = (i & 1) ? 2 * movement : movement;
                EXPECT_GE(std::abs(m_e->State().m_nWaveSpeed[i]), low);
                EXPECT_LE(std::abs(m_e->State().m_nWaveSpeed[i]), 2 * low);
            }
        }
    }
}

int64_t Amplitude(int64_t b) { return 4 * ((b * (1 << 20)) / 3) - 1; }

TEST_F(PlasmaSetup, WaveTableIsOneRaisedSinePeriodOfAmplitudeA) {
    EXPECT_EQ(Amplitude(1), 1398099);
    EXPECT_EQ(Amplitude(26), 36350631);
    for (int32_t b = 1; b <= 26; ++b) {
        SaverSettings s = DEFAULT_SETTINGS;
        s.bumpDensity = b;
        test::SetUpQuietly(*m_e, m_fb, s);
        const int64_t a = Amplitude(b);
        EXPECT_EQ(a % 4, 3) << b;
        EXPECT_EQ(m_e->State().m_nWaveTable[0], a) << b;
        EXPECT_EQ(m_e->State().m_nWaveTable[4096], 2 * a) << b;
        EXPECT_EQ(m_e->State().m_nWaveTable[8192], a) << b;
        EXPECT_EQ(m_e->State().m_nWaveTable[3 * 4096], 0) << b;
        const auto [lo, hi] = std::minmax_element(std::begin(m_e->State().m_nWaveTable), std::end(m_e->State().m_nWaveTable));
        EXPECT_EQ(*lo, 0) << b;
        EXPECT_EQ(*hi, 2 * a) << b;
    }
}

// A negative amplitude enters as the unsigned number with its bits; each entry keeps the low
// 32 bits of the product. Extreme densities wrap without undefined behaviour.
TEST_F(PlasmaSetup, OutOfRangeBumpDensitiesWrap) {
    SaverSettings s = DEFAULT_SETTINGS;
    s.bumpDensity = -1;  // A = -1398101, used as 4293569195
    test::SetUpQuietly(*m_e, m_fb, s);
    EXPECT_EQ(m_e->State().m_nWaveTable[0], -1398101);
    EXPECT_EQ(m_e->State().m_nWaveTable[4096], static_cast<int32_t>(uint32_t(8587138390ull & 0xFFFFFFFFu)));
    EXPECT_EQ(m_e->State().m_nWaveTable[3 * 4096], 0);
    for (const int32_t b : {0, INT32_MAX, INT32_MIN, 2048, -26}) {
        s.bumpDensity = b;
        test::SetUpQuietly(*m_e, m_fb, s);
        EXPECT_EQ(m_e->State().m_nWaveTable[3 * 4096], 0) << b;
    }
}

// The magnitude (1 + r / 32767) x movement speed keeps its low 32 bits, the sign draw negates
// it modulo 2^32, and odd waves double that, also modulo 2^32.
TEST_F(PlasmaSetup, ExtremeMovementSpeedsKeepLow32Bits) {
    struct Case {
        int32_t movement, draw;
        uint32_t magnitude;  // low 32 bits of the truncated product
    };
    const Case cases[] = {
        {INT32_MAX, 32767, 0xFFFFFFFEu},  // exactly 2 x (2^31 - 1)
        {INT32_MAX, 0, 0x7FFFFFFFu},
        {INT32_MIN, 32767, 0u},           // -2^32
        {INT32_MIN, 0, 0x80000000u},      // its own negation
        {-1, 32767, 0xFFFFFFFEu},
        {-1, 0, 0xFFFFFFFFu},
        {0, 32767, 0u},
    };
    for (const Case& c : cases) {
        SaverSettings s = DEFAULT_SETTINGS;
        s.movementSpeed = c.movement;
        // Each wave draws speed, sign, phase: wave 0's speed draw is the first, wave 1's the
        // fourth; the sign draw follows the speed draw.
        for (const int wave : {0, 1}) {
            const uint32_t speedState = StateDrawing(c.draw);
            SetSaverRandState(StateBefore(speedState, 1 + 3 * wave));
            test::SetUpQuietly(*m_e, m_fb, s);
            const bool negative = test::DrawOf(test::NextState(speedState)) > 0x3FFF;
            const uint32_t signed32 = negative ? 0u - c.magnitude : c.magnitude;
            const uint32_t want = wave == 1 ? signed32 * 2u : signed32;
            EXPECT_EQ(m_e->State().m_nWaveSpeed[wave], static_cast<int32_t>(want))
                << c.movement << " " << c.draw << " wave " << wave;
        }
    }
    SaverSettings s = DEFAULT_SETTINGS;
    s.movementSpeed = 0;
    test::SetUpQuietly(*m_e, m_fb, s);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(m_e->State().m_nWaveSpeed[i], 0);
}

TEST_F(PlasmaSetup, ColourSineRunsFrom0To510) {
    test::SetUpQuietly(*m_e, m_fb, DEFAULT_SETTINGS);
    EXPECT_EQ(m_e->State().m_nColourSine[0], 255);
    EXPECT_EQ(m_e->State().m_nColourSine[256], 510);
    EXPECT_EQ(m_e->State().m_nColourSine[512], 255);
    EXPECT_EQ(m_e->State().m_nColourSine[768], 0);
    const auto [lo, hi] = std::minmax_element(std::begin(m_e->State().m_nColourSine), std::end(m_e->State().m_nColourSine));
    EXPECT_EQ(*lo, 0);
    EXPECT_EQ(*hi, 510);
}

TEST_F(PlasmaSetup, DefaultRecordGivesTheDefaultWaves) {
    test::SetUpQuietly(*m_e, m_fb, DEFAULT_SETTINGS);
    EXPECT_EQ(m_e->State().m_nWaveTable[0], Amplitude(1));
    for (int i = 0; i < 32; ++i) {
        const int32_t low = (i & 1) ? 174 : 87;
        EXPECT_GE(std::abs(m_e->State().m_nWaveSpeed[i]), low) << i;
        EXPECT_LE(std::abs(m_e->State().m_nWaveSpeed[i]), 2 * low) << i;
    }
    const int32_t waves[3] = {9, 1, 1}, speeds[3] = {26, 19, 14};
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(m_e->State().m_nChannelWaves[c], waves[c]);
        EXPECT_EQ(std::abs(m_e->State().m_nChannelSpeed[c]), speeds[c]);
    }
    EXPECT_EQ(m_e->State().m_nFlags, SETTINGS_DONT_RESIZE);
}

}  // namespace
}  // namespace vt
