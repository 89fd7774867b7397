// The record <-> dialog field conversions: the documented positions, the corner records,
// out-of-range file values and the arithmetic at the ends of the 32-bit range.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "settings/saver_settings.h"

namespace vt {
namespace {

// The same position goes into all eight sliders and the same state into all four checks, so one
// call sets up a whole dialog. The initializer follows the member order listed above ExpectFields.
SliderFields AllSliders(int32_t pos, int32_t check) {
    return {pos, pos, pos, pos, pos, pos, pos, pos, check, check, check, check};
}

// The value also lands in flags, so the check states follow from its bits: INT_MAX turns all four
// on, while INT_MIN, with just the sign bit set, turns none on.
SaverSettings AllFields(int32_t v) {
    return {v, v, {v, v, v}, {v, v, v}, v};
}

// Non-fatal checks, so one run reports every member that differs. A failure points into this
// helper, so a loop that calls it needs a trace or message to tell which case failed.
void ExpectRecord(const SaverSettings& s, const SaverSettings& want) {
    EXPECT_EQ(s.bumpDensity, want.bumpDensity);
    EXPECT_EQ(s.movementSpeed, want.movementSpeed);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(s.waves[c], want.waves[c]) << "waves[" << c << "]";
        EXPECT_EQ(s.speeds[c], want.speeds[c]) << "speeds[" << c << "]";
    }
    // The whole word is compared, so a stray bit outside the four switches fails too.
    EXPECT_EQ(s.flags, want.flags);
}

// Order: wavesBlue, speedBlue, bump, wavesGreen, speedGreen, wavesRed, speedRed, movement,
// lowQuality, fractal, doubleImage, dontResize.
void ExpectFields(const SliderFields& f, const SliderFields& want) {
    EXPECT_EQ(f.m_nSliderWavesBlue, want.m_nSliderWavesBlue);
    EXPECT_EQ(f.m_nSliderSpeedBlue, want.m_nSliderSpeedBlue);
    EXPECT_EQ(f.m_nSliderBump, want.m_nSliderBump);
    EXPECT_EQ(f.m_nSliderWavesGreen, want.m_nSliderWavesGreen);
    EXPECT_EQ(f.m_nSliderSpeedGreen, want.m_nSliderSpeedGreen);
    EXPECT_EQ(f.m_nSliderWavesRed, want.m_nSliderWavesRed);
    EXPECT_EQ(f.m_nSliderSpeedRed, want.m_nSliderSpeedRed);
    EXPECT_EQ(f.m_nSliderMovement, want.m_nSliderMovement);
    // Check states are compared as integers: a state shown as checked must be exactly 1, not
    // merely non-zero.
    EXPECT_EQ(f.m_bLowQuality, want.m_bLowQuality);
    EXPECT_EQ(f.m_bFractal, want.m_bFractal);
    EXPECT_EQ(f.m_bDoubleImage, want.m_bDoubleImage);
    EXPECT_EQ(f.m_bDontResize, want.m_bDontResize);
}

TEST(SliderClamp, KeepsRangeAndClampsToNearerEnd) {
    // Position 102 is one the backward conversion really gives: a count of 26 maps to (2600 - 50)
    // / 25 = 102.
    const struct { int32_t pos, shown; } cases[] = {
        {0, 0}, {1, 1}, {50, 50}, {100, 100}, {-1, 0}, {101, 100}, {102, 100},
        {INT_MIN, 0}, {INT_MAX, 100},
    };
    for (const auto& c : cases) EXPECT_EQ(ClampSliderPos(c.pos), c.shown) << c.pos;
}

TEST(SettingsConversion, DefaultsShowTheirPositionsAndComeBack) {
    const SliderFields shown = SettingsToShownFields(DEFAULT_SETTINGS);
    // The red wave count is 9, so its slider shows (900 - 50) / 25 = 34; a movement of 87 shows
    // (8700 - 50) / 400 = 21.
    ExpectFields(shown, {2, 13, 2, 2, 18, 34, 25, 21, 0, 0, 0, 1});
    ExpectFields(SettingsToFields(DEFAULT_SETTINGS), shown);  // all in range: nothing to clamp
    // The way back rounds to the same record: (34 * 25 + 12) / 100 + 1 = 9 and (21 * 400 + 200) /
    // 100 + 1 = 87.
    ExpectRecord(FieldsToSettings(shown), DEFAULT_SETTINGS);
}

TEST(SettingsConversion, SliderEndsGiveCornerRecords) {
    ExpectRecord(FieldsToSettings(AllSliders(0, 0)), {1, 3, {1, 1, 1}, {1, 1, 1}, 0});
    // At position 100 a count is 2512 / 100 + 1 = 26, the movement 40200 / 100 + 1 = 403 and a
    // speed 100 + 1 = 101. 0x39 is the four switch bits together.
    ExpectRecord(FieldsToSettings(AllSliders(100, 1)), {26, 403, {26, 26, 26}, {101, 101, 101}, 0x39});
}

// Each slider of one kind run through its mapping; the other fields stay at position 0.
TEST(SettingsConversion, ForwardFormulasPerSlider) {
    // The cases sit on both sides of a rounding step: position 3 gives 87 / 100 + 1 = 1, position
    // 4 gives 112 / 100 + 1 = 2. Below zero, -4 gives -88 / 100 + 1 = 1, where flooring would give
    // 0.
    const struct { int32_t pos, count, movement, speed; } cases[] = {
        {0, 1, 3, 1},     {3, 1, 15, 4},     {4, 2, 19, 5},     {7, 2, 31, 8},
        {21, 6, 87, 22},  {96, 25, 387, 97}, {99, 25, 399, 100}, {100, 26, 403, 101},
        // Below the range (only an unclamped caller): truncation toward zero, not flooring.
        {-1, 1, -1, 0},   {-4, 1, -13, -3},  {-5, 0, -17, -4},
    };
    for (const auto& c : cases) {
        SliderFields f = AllSliders(0, 0);
        f.m_nSliderBump = f.m_nSliderWavesRed = f.m_nSliderWavesGreen = f.m_nSliderWavesBlue = c.pos;
        f.m_nSliderMovement = c.pos;
        f.m_nSliderSpeedRed = f.m_nSliderSpeedGreen = f.m_nSliderSpeedBlue = c.pos;
        const SaverSettings s = FieldsToSettings(f);
        SCOPED_TRACE(c.pos);
        ExpectRecord(s, {c.count, c.movement, {c.count, c.count, c.count}, {c.speed, c.speed, c.speed}, 0});
    }
}

TEST(SettingsConversion, EachCheckStateSetsItsOwnBit) {
    // The field number is the member's place in the SliderFields initializer; the checks start at
    // 8, hence the subtraction when the arrays below are indexed.
    const struct { int field; int32_t bit; } cases[] = {
        {8, SETTINGS_LOW_QUALITY}, {9, SETTINGS_FRACTAL},
        {10, SETTINGS_DOUBLE_IMAGE}, {11, SETTINGS_DONT_RESIZE},
    };
    for (const auto& c : cases) {
        for (int32_t state : {1, 7, -1}) {  // any non-zero state counts as checked
            SliderFields f = AllSliders(0, 0);
            int32_t* checks[] = {&f.m_bLowQuality, &f.m_bFractal, &f.m_bDoubleImage, &f.m_bDontResize};
            *checks[c.field - 8] = state;
            // Comparing all of flags also shows that the three unchecked switches leave their bits
            // clear.
            EXPECT_EQ(FieldsToSettings(f).flags, c.bit) << c.bit << " state " << state;

            // The zero counts and speeds give negative positions here, which does not matter
            // because just the check states are read.
            SaverSettings s = AllFields(0);
            s.flags = c.bit;
            const SliderFields back = SettingsToFields(s);
            const int32_t states[] = {back.m_bLowQuality, back.m_bFractal, back.m_bDoubleImage, back.m_bDontResize};
            for (int i = 0; i < 4; ++i) EXPECT_EQ(states[i], i == c.field - 8 ? 1 : 0) << c.bit;
        }
    }
}

TEST(SettingsConversion, BackwardFormulasPerField) {
    // The positions are unclamped, so a count of 26 gives 102. Movement loses detail: 86, 87 and
    // 88 all give 21, since 8550, 8650 and 8750 divided by 400 truncate alike, and 89 gives 22.
    const struct { int32_t x, countPos, movementPos, speedPos; } cases[] = {
        {1, 2, 0, 0},       {3, 10, 0, 2},      {9, 34, 2, 8},       {25, 98, 6, 24},
        {26, 102, 6, 25},   {86, 342, 21, 85},  {87, 346, 21, 86},   {88, 350, 21, 87},
        {89, 354, 22, 88},  {101, 402, 25, 100}, {403, 1610, 100, 402},
        // Negative numerators truncate toward zero: -50/400 is 0, -450/400 is -1.
        {0, -2, 0, -1},     {-3, -14, 0, -4},   {-4, -18, -1, -5},
    };
    for (const auto& c : cases) {
        const SaverSettings s = {c.x, c.x, {c.x, c.x, c.x}, {c.x, c.x, c.x}, 0};
        const SliderFields f = SettingsToFields(s);
        SCOPED_TRACE(c.x);
        ExpectFields(f, {c.countPos, c.speedPos, c.countPos, c.countPos, c.speedPos,
                         c.countPos, c.speedPos, c.movementPos, 0, 0, 0, 0});
    }
}

// Values only a file can hold: shown at the nearer slider end, replaced by that end's value
// on the next forward conversion.
TEST(SettingsConversion, OutOfRangeValuesBecomeSliderEnds) {
    // A value inside the range can change too: movement 88 shows at 21 and returns as 87, while 89
    // shows at 22 and returns as 91. Flags 0x46 share no bit with 0x39, so they come back as 0.
    const struct { SaverSettings in, out; } cases[] = {
        {{1, 87, {26, 1, 1}, {26, 19, 14}, 32}, {1, 87, {26, 1, 1}, {26, 19, 14}, 32}},
        {{1, 87, {0, 30, 100}, {26, 0, 14}, 32}, {1, 87, {1, 26, 26}, {26, 1, 14}, 32}},
        {{1, 88, {9, 1, 1}, {26, 19, 14}, 32}, {1, 87, {9, 1, 1}, {26, 19, 14}, 32}},
        {{1, 89, {9, 1, 1}, {26, 19, 14}, 32}, {1, 91, {9, 1, 1}, {26, 19, 14}, 32}},
        {{1, 2, {9, 1, 1}, {26, 19, 500}, -1}, {1, 3, {9, 1, 1}, {26, 19, 101}, 0x39}},
        {{-7, 5000, {9, 1, 1}, {-3, 19, 14}, 0x46}, {1, 403, {9, 1, 1}, {1, 19, 14}, 0}},
    };
    for (const auto& c : cases) {
        const SliderFields shown = SettingsToShownFields(c.in);
        const int32_t positions[] = {shown.m_nSliderWavesBlue, shown.m_nSliderSpeedBlue, shown.m_nSliderBump,
                                     shown.m_nSliderWavesGreen, shown.m_nSliderSpeedGreen, shown.m_nSliderWavesRed,
                                     shown.m_nSliderSpeedRed, shown.m_nSliderMovement};
        for (int32_t p : positions) {
            EXPECT_GE(p, 0);
            EXPECT_LE(p, 100);
        }
        ExpectRecord(FieldsToSettings(shown), c.out);
    }
}

TEST(SettingsConversion, AllFlagBitsComeBackAs0x39) {
    SaverSettings s = DEFAULT_SETTINGS;
    s.flags = -1;
    const SliderFields f = SettingsToShownFields(s);
    ExpectFields(f, {2, 13, 2, 2, 18, 34, 25, 21, 1, 1, 1, 1});
    EXPECT_EQ(FieldsToSettings(f).flags, 0x39);
}

TEST(SettingsConversion, DialogRecordsSurviveARoundTrip) {
    for (int32_t p = 0; p <= 100; ++p) {
        // The low bit of the position switches all four checks together: off at even positions, on
        // at odd ones.
        const SaverSettings s = FieldsToSettings(AllSliders(p, p & 1));
        // Records are compared, not positions, because several positions share a count: position 3
        // gives count 1, which shows at 2 and gives 1 again.
        ExpectRecord(FieldsToSettings(SettingsToShownFields(s)), s);
        // Stops at the first bad position, which the helper's own messages do not name.
        if (HasFailure()) FAIL() << "position " << p;
    }
}

// The conversions compute as the record's 32-bit integers do: huge values from a hand-made
// file wrap (and the sanitizer build would stop on a signed overflow).
TEST(SettingsConversion, HugeRecordValuesWrapLike32BitArithmetic) {
    // INT_MAX·100 wraps to −100: (−150) / 25 = −6 and (−150) / 400 = 0; INT_MAX − 1 fits.
    const SliderFields rawMax = SettingsToFields(AllFields(INT_MAX));
    ExpectFields(rawMax, {-6, INT_MAX - 1, -6, -6, INT_MAX - 1, -6, INT_MAX - 1, 0, 1, 1, 1, 1});
    // INT_MIN·100 wraps to 0: (−50) / 25 = −2 and (−50) / 400 = 0; INT_MIN − 1 wraps to INT_MAX.
    const SliderFields rawMin = SettingsToFields(AllFields(INT_MIN));
    ExpectFields(rawMin, {-2, INT_MAX, -2, -2, INT_MAX, -2, INT_MAX, 0, 0, 0, 0, 0});

    // Clamping comes after the wrap: count position -6 becomes 0 and gives 1, while speed position
    // INT_MAX - 1 becomes 100 and gives 101.
    ExpectRecord(FieldsToSettings(SettingsToShownFields(AllFields(INT_MAX))),
                 {1, 3, {1, 1, 1}, {101, 101, 101}, 0x39});
    // The lowest speed ends at the top of the range, because INT_MIN - 1 has wrapped to INT_MAX
    // before the clamp sees it.
    ExpectRecord(FieldsToSettings(SettingsToShownFields(AllFields(INT_MIN))),
                 {1, 3, {1, 1, 1}, {101, 101, 101}, 0});
}

// FieldsToSettings does not clamp, so positions outside 0 to 100 reach the arithmetic as they are.
TEST(SettingsConversion, HugePositionsWrapForward) {
    // INT_MAX·25 + 12 wraps to 2147483635: / 100 + 1 = 21474837. INT_MIN·25 + 12 wraps to
    // INT_MIN + 12: / 100 + 1 = −21474835. INT_MAX·400 + 200 wraps to −200: / 100 + 1 = −1.
    const SaverSettings hi = FieldsToSettings(AllSliders(INT_MAX, 0));
    const SaverSettings lo = FieldsToSettings(AllSliders(INT_MIN, 0));
    EXPECT_EQ(hi.bumpDensity, 21474837);
    EXPECT_EQ(lo.bumpDensity, -21474835);
    EXPECT_EQ(hi.movementSpeed, -1);
    // A speed is the position plus 1, so INT_MAX wraps to INT_MIN.
    EXPECT_EQ(hi.speeds[0], INT_MIN);
    EXPECT_EQ(lo.speeds[0], INT_MIN + 1);
}

}  // namespace
}  // namespace vt
