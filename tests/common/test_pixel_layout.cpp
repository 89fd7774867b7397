// Pixel layouts: bit replication, the colour a layout shows, pixels of colours.
#include "platform/common/pixel_layout.h"

#include <gtest/gtest.h>

#include <string>

namespace vt {
namespace {

std::string NameOf(const char* name) {
    std::string out = name;
    for (char& ch : out)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return out;
}

struct RescaleCase {
    uint32_t value;
    int from, to;
    uint32_t expected;
};

TEST(Rescale, WidensByRepeatingTheTopBitsAndNarrowsByKeepingThem) {
    const RescaleCase cases[] = {
        {31, 5, 8, 255}, {0, 5, 8, 0},    {1, 5, 8, 8},    {16, 5, 8, 132}, {63, 6, 8, 255},
        {1, 6, 8, 4},    {32, 6, 8, 130}, {5, 3, 8, 182},  {1, 1, 8, 255},  {2, 2, 8, 170},
        {255, 8, 5, 31}, {132, 8, 5, 16}, {255, 8, 6, 63}, {7, 8, 5, 0},    {31, 5, 6, 63},
        {31, 5, 16, 0xFFFF}, {0xAB, 8, 8, 0xAB}, {3, 5, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Rescale(c.value, c.from, c.to), c.expected)
            << c.value << " of " << c.from << " bits as " << c.to;
}

TEST(Rescale, EveryFiveAndSixBitValueComesBackFromEightBits) {
    for (int bits : {1, 2, 3, 5, 6})
        for (uint32_t v = 0; v < (1u << bits); ++v)
            EXPECT_EQ(Rescale(WidenTo8(v, bits), 8, bits), v) << v << " of " << bits << " bits";
}

TEST(PixelLayouts, RefusesWhatCannotBeConverted) {
    EXPECT_TRUE(IsUsableLayout(LAYOUT_565));
    EXPECT_TRUE(IsUsableLayout(LAYOUT_888));
    EXPECT_FALSE(IsUsableLayout({}));                             // colour-mapped screen
    EXPECT_FALSE(IsUsableLayout(LAYOUT_PALETTE8));
    EXPECT_FALSE(IsUsableLayout({0xF800, 0x07E0, 0x001F, 1}));    // 8-bit pixels
    EXPECT_FALSE(IsUsableLayout({0xF800, 0x0FE0, 0x001F, 2}));    // overlapping masks
    EXPECT_FALSE(IsUsableLayout({0x1F0000, 0x07E0, 0x001F, 2}));  // mask beyond the pixel
    EXPECT_FALSE(IsUsableLayout({0xF100, 0x07E0, 0x001F, 2}));    // gap in a mask
}

struct NearestCase {
    const char* name;
    PixelLayout layout;
    uint32_t colour;
    uint32_t expected;
};

// The program's probe RGB(16, 8, 16) comes back unchanged from 5-6-5 and 24-bit screens and
// as RGB(8, 0, 8) from 5-5-5 ones, whose 32 levels sit at k x 255 / 31 and which answer the
// level at or below.
const NearestCase NEAREST_CASES[] = {
    {"probe 565", LAYOUT_565, 0x00100810, 0x00100810},
    {"probe 555", LAYOUT_555, 0x00100810, 0x00080008},
    {"probe 8888", LAYOUT_8888, 0x00100810, 0x00100810},
    {"green 4 565", LAYOUT_565, 0x00100410, 0x00100410},
    {"green 4 555", LAYOUT_555, 0x00100410, 0x00080008},
    {"white 555", LAYOUT_555, 0x00FFFFFF, 0x00FFFFFF},
    {"level 2 555", LAYOUT_555, 0x00111111, 0x00101010},  // 2 x 255 / 31 = 16.45
    {"sevens 565", LAYOUT_565, 0x00070707, 0x00000400},
    {"sevens 555", LAYOUT_555, 0x00070707, 0x00000000},
    {"odd 8888", LAYOUT_8888, 0x00FEDCBA, 0x00FEDCBA},
    {"odd 565", LAYOUT_565, 0x00FEDCBA, 0x00FFDFBD},
    // 8-bit screens without a palette: 3-3-2 and 1-2-1 levels by bit replication.
    {"odd 332", {0xE0, 0x1C, 0x03, 1}, 0x00FEDCBA, 0x00FFDBB6},
    {"odd 121", {0x8, 0x6, 0x1, 1}, 0x00807F80, 0x00FF55FF},
};

class NearestColourCases : public testing::TestWithParam<NearestCase> {};

TEST_P(NearestColourCases, ShowsWhatItHolds) {
    const NearestCase& c = GetParam();
    EXPECT_EQ(NearestColour(c.layout, c.colour), c.expected) << std::hex << c.colour;
}

INSTANTIATE_TEST_SUITE_P(Golden, NearestColourCases, testing::ValuesIn(NEAREST_CASES),
                         [](const auto& info) { return NameOf(info.param.name); });

TEST(PixelLayouts, PlacesColoursByMaskAndReadsThemBack) {
    EXPECT_EQ(PixelOfColour(LAYOUT_565, 0x00FFFFFF), 0xFFFFu);
    EXPECT_EQ(PixelOfColour(LAYOUT_555, 0x00FFFFFF), 0x7FFFu);
    EXPECT_EQ(PixelOfColour(LAYOUT_8888, 0x00332211), 0x112233u);  // COLORREF is 0x00BBGGRR
    EXPECT_EQ(PixelOfColour(LAYOUT_565, 0x000000FF), 0xF800u);
    EXPECT_EQ(PixelOfRgb(LAYOUT_565, 0xFF0000), 0xF800u);
    EXPECT_EQ(PixelOfRgb(LAYOUT_555, 0x0000FF), 0x001Fu);
    EXPECT_EQ(RgbOfPixel(LAYOUT_565, 0x0841), 0x080808u);
    EXPECT_EQ(RgbOfPixel(LAYOUT_555, 0x8000), 0u) << "the unused top bit is no colour";
    // Every 16-bit pixel survives the trip through 0x00RRGGBB.
    for (uint32_t p = 0; p < 65536; ++p) {
        ASSERT_EQ(PixelOfRgb(LAYOUT_565, RgbOfPixel(LAYOUT_565, p)), p);
        ASSERT_EQ(PixelOfRgb(LAYOUT_555, RgbOfPixel(LAYOUT_555, p)), p & 0x7FFF);
    }
}

}  // namespace
}  // namespace vt
