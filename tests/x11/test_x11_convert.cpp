// Pixel conversion between the program's bitmap layouts and X visuals: pure code, no X
// server. Every fast path is held to the generic path's pixels.
#include "platform/x11/x11_convert.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace vt {
namespace {

// Red sits in the lowest byte here, the reverse of LAYOUT_8888, so a conversion between the two
// has to swap the outer channels: 0x00112233 becomes 0x00332211.
constexpr PixelLayout LAYOUT_BGR8888{0x0000FF, 0x00FF00, 0xFF0000, 4};

// Lays each pixel out lowest byte first, whatever the machine's own order: 0x112233 in three bytes
// becomes 33 22 11. Bits above the pixel's size are dropped.
std::vector<uint8_t> Pack(const std::vector<uint32_t>& pixels, int bytes) {
    std::vector<uint8_t> out(pixels.size() * bytes);
    for (size_t i = 0; i < pixels.size(); ++i)
        for (int b = 0; b < bytes; ++b) out[i * bytes + b] = static_cast<uint8_t>(pixels[i] >> (8 * b));
    return out;
}

uint32_t Unpack(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    // The byte is widened to an unsigned 32-bit value before the shift; as a plain int, a top byte
    // of 0x80 or more would be shifted into the sign bit.
    for (int b = 0; b < bytes; ++b) v |= uint32_t{p[b]} << (8 * b);
    return v;
}

// One golden conversion. Both pixel values are numbers in their own layout, not bytes in memory;
// Pack and Unpack do the translation.
struct PixelCase {
    const char* name;
    PixelLayout source;
    uint32_t pixel;
    PixelLayout target;
    // Compared whole, so bits outside the target's channels count too. For 0x00FF8040 to 565, red
    // 0xFF keeps 31, green 0x80 keeps 32 and blue 0x40 keeps 8, which gives 0xF800 + 0x0400 + 0x08
    // = 0xFC08. Widening 0x0841 goes the other way: red 1, green 2 and blue 1 each become 0x08.
    uint32_t expected;
};

// Channels narrow by keeping their top bits and widen by repeating them, so that black stays
// black and full intensity stays full.
const PixelCase PIXEL_CASES[] = {
    {"565 red to 555", LAYOUT_565, 0xF800, LAYOUT_555, 0x7C00},
    {"565 green to 555", LAYOUT_565, 0x07E0, LAYOUT_555, 0x03E0},
    {"565 low green to 555", LAYOUT_565, 0x0841, LAYOUT_555, 0x0421},
    {"565 white to 8888", LAYOUT_565, 0xFFFF, LAYOUT_8888, 0xFFFFFF},
    {"565 ones to 8888", LAYOUT_565, 0x0841, LAYOUT_8888, 0x080808},
    {"565 blue to 888", LAYOUT_565, 0x001F, LAYOUT_888, 0x0000FF},
    {"555 white to 565", LAYOUT_555, 0x7FFF, LAYOUT_565, 0xFFFF},
    {"555 ones to 565", LAYOUT_555, 0x0421, LAYOUT_565, 0x0841},
    {"555 unused top bit ignored", LAYOUT_555, 0x8000, LAYOUT_565, 0x0000},
    {"555 ones to 8888", LAYOUT_555, 0x0421, LAYOUT_8888, 0x080808},
    {"555 to 555 copied", LAYOUT_555, 0x1234, LAYOUT_555, 0x1234},
    {"8888 to 565", LAYOUT_8888, 0x00FF8040, LAYOUT_565, 0xFC08},
    {"8888 to 555", LAYOUT_8888, 0x00FF8040, LAYOUT_555, 0x7E08},
    {"8888 unused byte ignored", LAYOUT_8888, 0xFF000000, LAYOUT_565, 0x0000},
    {"8888 to 8888 copied", LAYOUT_8888, 0x00123456, LAYOUT_8888, 0x00123456},
    {"8888 to BGR", LAYOUT_8888, 0x00112233, LAYOUT_BGR8888, 0x00332211},
    {"888 to 565", LAYOUT_888, 0xFF8040, LAYOUT_565, 0xFC08},
    {"8888 to 888", LAYOUT_8888, 0xAA112233, LAYOUT_888, 0x112233},
};

class PixelConversion : public testing::TestWithParam<PixelCase> {};

TEST_P(PixelConversion, Converts) {
    const PixelCase& c = GetParam();
    PixelConverter converter;
    ASSERT_TRUE(converter.Prepare(c.source, c.target));
    const auto source = Pack({c.pixel}, c.source.bytesPerPixel);
    // Four bytes hold a pixel of the widest layout; Unpack then reads only as many as the target
    // layout uses.
    std::vector<uint8_t> target(4, 0);
    converter.ConvertRow(source.data(), target.data(), 1);
    EXPECT_EQ(Unpack(target.data(), c.target.bytesPerPixel), c.expected)
        << std::hex << "from 0x" << c.pixel;
}

INSTANTIATE_TEST_SUITE_P(Golden, PixelConversion, testing::ValuesIn(PIXEL_CASES),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter's name, so "565 red to 555" becomes "565_red_to_555". The
                             // results must stay unique: two cases whose names differ only in
                             // punctuation would collide.
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// Every path (copy, table, shifts, generic) writes exactly the pixels asked for: an odd count
// leaves the bytes after it alone.
TEST(PixelConversionRow, OddWidthsWriteOnlyTheirPixels) {
    const PixelLayout layouts[] = {LAYOUT_555, LAYOUT_565, LAYOUT_888, LAYOUT_8888, LAYOUT_BGR8888};
    for (const auto& from : layouts) {
        for (const auto& to : layouts) {
            PixelConverter converter;
            ASSERT_TRUE(converter.Prepare(from, to));
            // An odd count leaves a pixel over for a path that works in pairs, and 17 leaves one
            // over after a group of sixteen as well.
            for (int width : {1, 3, 5, 17}) {
                std::vector<uint8_t> source(width * from.bytesPerPixel, 0xFF);
                // The eight extra bytes are a guard: they must still hold 0xA5 after the row is
                // converted.
                std::vector<uint8_t> target(width * to.bytesPerPixel + 8, 0xA5);
                converter.ConvertRow(source.data(), target.data(), width);
                for (size_t i = width * to.bytesPerPixel; i < target.size(); ++i)
                    ASSERT_EQ(target[i], 0xA5) << "wrote past pixel " << width << " at byte " << i;
                // White stays white in the target's channels.
                const uint32_t white = to.redMask | to.greenMask | to.blueMask;
                // The last pixel is the one a path would miss if it dropped the remainder. Only
                // its channel bits are compared, since a copy may also carry over the unused ones.
                const uint32_t last = Unpack(target.data() + (width - 1) * to.bytesPerPixel, to.bytesPerPixel);
                EXPECT_EQ(last & white, white);
            }
        }
    }
}

// Prepare reports a layout it can't handle by returning false: one without channels, a palette
// layout (which needs PrepareFromPalette and its colours), and masks that overlap, here red and
// green sharing bit 0x0800.
TEST(PixelConversion, RefusesLayoutsItCannotConvert) {
    PixelConverter converter;
    EXPECT_FALSE(converter.Prepare(LAYOUT_565, {}));
    EXPECT_FALSE(converter.Prepare(LAYOUT_PALETTE8, LAYOUT_565));
    EXPECT_FALSE(converter.Prepare(LAYOUT_565, {0xF800, 0x0FE0, 0x001F, 2}));
}

// ---- the fast paths against the generic one ----

const PixelLayout LAYOUT_BGR565{0x001F, 0x07E0, 0xF800, 2};
// Ten bits a channel, wider than the eight of the other four-byte layouts, so a conversion can't
// assume that a channel fills one byte.
const PixelLayout LAYOUT_101010{0x3FF00000, 0x000FFC00, 0x000003FF, 4};
// The sources used below are all in this list too, so each is also converted to itself, which
// covers the plain copy.
const PixelLayout TARGETS[] = {LAYOUT_555, LAYOUT_565, LAYOUT_BGR565, LAYOUT_888,
                               LAYOUT_8888, LAYOUT_BGR8888, LAYOUT_101010};

std::string MasksOf(const PixelLayout& layout) {
    // The longest text, three masks of eight digits and an eleven-character number, takes 47
    // characters and fits.
    char text[64];
    std::snprintf(text, sizeof text, "%x/%x/%x in %d bytes", layout.redMask, layout.greenMask,
                  layout.blueMask, layout.bytesPerPixel);
    return text;
}

// Converts `values` (packed in `source`) once by the fastest path and once pixel by pixel;
// the two must agree on every pixel's channels. (Bits outside the channels are no colour: a
// copy between equal layouts keeps them as they were, the generic path clears them.)
void ExpectFastEqualsGeneric(const PixelLayout& source, const PixelLayout& target,
                             const std::vector<uint32_t>& values) {
    const auto pixels = Pack(values, source.bytesPerPixel);
    const int count = static_cast<int>(values.size());
    const int bytes = target.bytesPerPixel;
    PixelConverter fast, generic;
    // A failed ASSERT leaves only this function; the caller's loop goes on to its next pair of
    // layouts.
    ASSERT_TRUE(fast.Prepare(source, target));
    ASSERT_TRUE(generic.Prepare(source, target, PixelConverter::Paths::Generic));
    // The two buffers start out different, so a pixel that neither path wrote shows up as a
    // mismatch instead of passing as equal.
    std::vector<uint8_t> a(values.size() * bytes, 0x11), b(values.size() * bytes, 0x22);
    fast.ConvertRow(pixels.data(), a.data(), count);
    generic.ConvertRow(pixels.data(), b.data(), count);
    const uint32_t channels = target.redMask | target.greenMask | target.blueMask;
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(Unpack(&a[static_cast<size_t>(i) * bytes], bytes) & channels,
                  Unpack(&b[static_cast<size_t>(i) * bytes], bytes) & channels)
            << std::hex << "pixel 0x" << values[i] << " from " << MasksOf(source) << " to "
            << MasksOf(target);
}

std::vector<uint32_t> Every16BitValue() {
    std::vector<uint32_t> all(65536);
    // The counter has to be wider than 16 bits: a 16-bit one would wrap to 0 after 65535 and the
    // loop would not end.
    for (uint32_t w = 0; w < 65536; ++w) all[w] = w;
    return all;
}

std::vector<uint32_t> RandomValues(uint32_t mask) {
    // The fixed seed gives the same values on every run, so a failing pixel can be reproduced.
    std::mt19937 random(20240601);
    std::vector<uint32_t> values(100000);
    for (uint32_t& v : values) v = static_cast<uint32_t>(random()) & mask;
    // Random values may miss the extremes, so black, all bits set and the two alternating byte
    // patterns are added by hand, cut to the mask like the rest.
    values.insert(values.end(), {0u, mask, 0x00FF00FFu & mask, 0xFF00FF00u & mask});
    return values;
}

TEST(PixelConversionPaths, Every16BitValueMatchesGeneric) {
    const auto all = Every16BitValue();
    for (const PixelLayout& source : {LAYOUT_555, LAYOUT_565, LAYOUT_BGR565})
        for (const PixelLayout& target : TARGETS) ExpectFastEqualsGeneric(source, target, all);
}

TEST(PixelConversionPaths, Random32BitValuesMatchGeneric) {
    // Three-byte pixels get values of 24 bits, so that the value printed on a failure is the one
    // that was converted.
    const auto random32 = RandomValues(0xFFFFFFFF), random24 = RandomValues(0xFFFFFF);
    for (const PixelLayout& source : {LAYOUT_8888, LAYOUT_BGR8888, LAYOUT_101010})
        for (const PixelLayout& target : TARGETS) ExpectFastEqualsGeneric(source, target, random32);
    for (const PixelLayout& target : TARGETS) ExpectFastEqualsGeneric(LAYOUT_888, target, random24);
}

TEST(PixelConversionPaths, PalettePathsMatchTheGenericPath) {
    std::vector<uint8_t> pixelOf555(32768);
    // An arbitrary table, but one in which colours a single step apart in any channel have
    // different pixels: the index moves by 1, 32 or 1024, and the entry by 7, 224 or 84 modulo
    // 253. A channel rounded wrongly by one step therefore shows.
    for (uint32_t c = 0; c < 32768; ++c) pixelOf555[c] = static_cast<uint8_t>(c * 7 % 253);
    const struct {
        PixelLayout source;
        std::vector<uint32_t> values;
    } cases[] = {{LAYOUT_555, Every16BitValue()},       {LAYOUT_565, Every16BitValue()},
                 {LAYOUT_8888, RandomValues(0xFFFFFFFF)}, {LAYOUT_101010, RandomValues(0xFFFFFFFF)},
                 {LAYOUT_888, RandomValues(0xFFFFFF)}};
    for (const auto& c : cases) {
        const auto pixels = Pack(c.values, c.source.bytesPerPixel);
        const int count = static_cast<int>(c.values.size());
        PixelConverter fast, generic;
        ASSERT_TRUE(fast.PrepareToPalette(c.source, pixelOf555));
        ASSERT_TRUE(generic.PrepareToPalette(c.source, pixelOf555, PixelConverter::Paths::Generic));
        std::vector<uint8_t> a(c.values.size()), b(c.values.size());
        fast.ConvertRow(pixels.data(), a.data(), count);
        generic.ConvertRow(pixels.data(), b.data(), count);
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(a[i], b[i]) << std::hex << "pixel 0x" << c.values[i] << " from " << MasksOf(c.source);
    }
}

// A colour-mapped screen: to it through the pixel of each 5-5-5 colour, from it through the
// colour of each pixel.
TEST(PixelConversionPalette, MapsThroughThe555TableAndBack) {
    std::vector<uint8_t> pixelOf555(32768);
    for (uint32_t c = 0; c < 32768; ++c) pixelOf555[c] = static_cast<uint8_t>(c % 251);
    const struct {
        PixelLayout source;
        uint32_t pixel;
        // The index expected into the table. 0x00FF8040 narrows to red 31, green 16 and blue 8,
        // which is 0x7E08 or 32264, and its entry is 32264 % 251 = 136.
        uint32_t colour555;
    } cases[] = {
        {LAYOUT_565, 0xFFFF, 0x7FFF}, {LAYOUT_565, 0x0841, 0x0421}, {LAYOUT_555, 0x1234, 0x1234},
        {LAYOUT_8888, 0x00FF8040, 0x7E08}, {LAYOUT_888, 0x00FF8040, 0x7E08},
    };
    for (const auto& c : cases) {
        PixelConverter converter;
        ASSERT_TRUE(converter.PrepareToPalette(c.source, pixelOf555));
        const auto source = Pack({c.pixel, c.pixel, c.pixel}, c.source.bytesPerPixel);
        // Three pixels are converted into four bytes; the last byte is the guard.
        uint8_t target[4] = {0xA5, 0xA5, 0xA5, 0xA5};
        converter.ConvertRow(source.data(), target, 3);
        EXPECT_EQ(target[2], c.colour555 % 251) << std::hex << c.pixel;
        EXPECT_EQ(target[3], 0xA5) << "wrote past the row";
    }

    // A full palette, one colour for each value a pixel byte can take; those not set below are
    // black.
    std::vector<uint32_t> colourOfPixel(256, 0);
    colourOfPixel[7] = 0x00FF8040;
    colourOfPixel[255] = 0x00FFFFFF;
    PixelConverter back;
    ASSERT_TRUE(back.PrepareFromPalette(colourOfPixel, LAYOUT_565));
    const uint8_t pixels[3] = {7, 255, 0};
    // The words start at 1 so that the black expected for pixel 0 must really have been written;
    // the fourth is the guard.
    uint16_t words[4] = {1, 1, 1, 0xBEEF};
    back.ConvertRow(pixels, reinterpret_cast<uint8_t*>(words), 3);
    EXPECT_EQ(words[0], 0xFC08);
    EXPECT_EQ(words[1], 0xFFFF);
    EXPECT_EQ(words[2], 0x0000);
    EXPECT_EQ(words[3], 0xBEEF);
    // Tables of the wrong size are refused: 16 colours don't cover every pixel byte, and 256
    // entries don't cover the 32768 colours of 5-5-5.
    EXPECT_FALSE(back.PrepareFromPalette(std::vector<uint32_t>(16), LAYOUT_565));
    EXPECT_FALSE(back.PrepareToPalette(LAYOUT_565, std::vector<uint8_t>(256)));
}

TEST(PixelLayouts, SwapsPixelBytes) {
    uint8_t pixels[] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The count of pixels comes before the bytes in each, and the swap is done in place.
    SwapPixelBytes(pixels, 2, 4);
    const uint8_t swapped[] = {4, 3, 2, 1, 8, 7, 6, 5};
    EXPECT_EQ(0, std::memcmp(pixels, swapped, sizeof pixels));
    // Works on the result of the first swap, now as four two-byte pixels: 4 3 2 1 becomes 3 4 1 2.
    SwapPixelBytes(pixels, 4, 2);
    const uint8_t again[] = {3, 4, 1, 2, 7, 8, 5, 6};
    EXPECT_EQ(0, std::memcmp(pixels, again, sizeof pixels));
}

}  // namespace
}  // namespace vt
