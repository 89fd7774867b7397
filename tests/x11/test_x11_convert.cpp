// Pixel conversion between the program's bitmap layouts and X visuals, and the nearest colour
// a layout shows: pure code, no X server.
#include "platform/x11/x11_convert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vt {
namespace {

constexpr PixelLayout LAYOUT_BGR8888{0x0000FF, 0x00FF00, 0xFF0000, 4};

std::vector<uint8_t> Pack(const std::vector<uint32_t>& pixels, int bytes) {
    std::vector<uint8_t> out(pixels.size() * bytes);
    for (size_t i = 0; i < pixels.size(); ++i)
        for (int b = 0; b < bytes; ++b) out[i * bytes + b] = static_cast<uint8_t>(pixels[i] >> (8 * b));
    return out;
}

uint32_t Unpack(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    for (int b = 0; b < bytes; ++b) v |= uint32_t{p[b]} << (8 * b);
    return v;
}

struct PixelCase {
    const char* name;
    PixelLayout source;
    uint32_t pixel;
    PixelLayout target;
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

TEST_P(PixelConversion, ConvertsGoldenPixel) {
    const PixelCase& c = GetParam();
    PixelConverter converter;
    ASSERT_TRUE(converter.Prepare(c.source, c.target));
    const auto source = Pack({c.pixel}, c.source.bytesPerPixel);
    std::vector<uint8_t> target(4, 0);
    converter.ConvertRow(source.data(), target.data(), 1);
    EXPECT_EQ(Unpack(target.data(), c.target.bytesPerPixel), c.expected)
        << std::hex << "from 0x" << c.pixel;
}

INSTANTIATE_TEST_SUITE_P(Golden, PixelConversion, testing::ValuesIn(PIXEL_CASES),
                         [](const auto& info) {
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
            for (int width : {1, 3, 5, 17}) {
                std::vector<uint8_t> source(width * from.bytesPerPixel, 0xFF);
                std::vector<uint8_t> target(width * to.bytesPerPixel + 8, 0xA5);
                converter.ConvertRow(source.data(), target.data(), width);
                for (size_t i = width * to.bytesPerPixel; i < target.size(); ++i)
                    ASSERT_EQ(target[i], 0xA5) << "wrote past pixel " << width << " at byte " << i;
                // White stays white in the target's channels.
                const uint32_t white = to.redMask | to.greenMask | to.blueMask;
                const uint32_t last = Unpack(target.data() + (width - 1) * to.bytesPerPixel, to.bytesPerPixel);
                EXPECT_EQ(last & white, white);
            }
        }
    }
}

TEST(PixelConversionRow, ConvertsRectanglesAtTheirStrides) {
    // A 3 x 2 5-6-5 picture at the DIB stride of 8 bytes into a 4-byte target of stride 16.
    const uint16_t source[8] = {0xF800, 0x07E0, 0x001F, 0xBEEF, 0xFFFF, 0x0000, 0x0841, 0xBEEF};
    uint32_t target[8];
    std::memset(target, 0x5A, sizeof target);
    PixelConverter converter;
    ASSERT_TRUE(converter.Prepare(LAYOUT_565, LAYOUT_8888));
    converter.ConvertRect(reinterpret_cast<const uint8_t*>(source), 8,
                          reinterpret_cast<uint8_t*>(target), 16, 3, 2);
    const uint32_t expected[8] = {0xFF0000, 0x00FF00, 0x0000FF, 0x5A5A5A5A,
                                  0xFFFFFF, 0x000000, 0x080808, 0x5A5A5A5A};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(target[i], expected[i]) << "pixel " << i;
}

TEST(PixelLayouts, RefusesWhatCannotBeConverted) {
    EXPECT_FALSE(IsUsableLayout({}));                                 // colour-mapped screen
    EXPECT_FALSE(IsUsableLayout({0xF800, 0x07E0, 0x001F, 1}));        // 8-bit pixels
    EXPECT_FALSE(IsUsableLayout({0xF800, 0x0FE0, 0x001F, 2}));        // overlapping masks
    EXPECT_FALSE(IsUsableLayout({0x1F0000, 0x07E0, 0x001F, 2}));      // mask beyond the pixel
    EXPECT_FALSE(IsUsableLayout({0xF100, 0x07E0, 0x001F, 2}));        // gap in a mask
    PixelConverter converter;
    EXPECT_FALSE(converter.Prepare(LAYOUT_565, {}));
}

BITMAPINFO Header(WORD bitCount, DWORD compression, DWORD r = 0, DWORD g = 0, DWORD b = 0) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = 4;
    info.bmiHeader.biHeight = -4;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = bitCount;
    info.bmiHeader.biCompression = compression;
    info.bmiColors[0] = r;
    info.bmiColors[1] = g;
    info.bmiColors[2] = b;
    return info;
}

TEST(PixelLayouts, ReadsTheFrameBufferHeaders) {
    EXPECT_EQ(LayoutOfHeader(Header(16, BI_RGB)), LAYOUT_555);
    EXPECT_EQ(LayoutOfHeader(Header(16, BI_BITFIELDS, 0xF800, 0x07E0, 0x001F)), LAYOUT_565);
    EXPECT_EQ(LayoutOfHeader(Header(24, BI_RGB)), LAYOUT_888);
    EXPECT_EQ(LayoutOfHeader(Header(32, BI_RGB)), LAYOUT_8888);
    EXPECT_FALSE(IsUsableLayout(LayoutOfHeader(Header(8, BI_RGB))));
    EXPECT_FALSE(IsUsableLayout(LayoutOfHeader(Header(16, BI_BITFIELDS))));  // no masks given
}

struct NearestCase {
    const char* name;
    PixelLayout layout;
    COLORREF colour;
    COLORREF expected;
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
};

class NearestColourCases : public testing::TestWithParam<NearestCase> {};

TEST_P(NearestColourCases, ShowsWhatTheLayoutHolds) {
    const NearestCase& c = GetParam();
    EXPECT_EQ(NearestColour(c.layout, c.colour), c.expected) << std::hex << c.colour;
}

INSTANTIATE_TEST_SUITE_P(Golden, NearestColourCases, testing::ValuesIn(NEAREST_CASES),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// A colour-mapped screen: to it through the pixel of each 5-5-5 colour, from it through the
// colour of each pixel.
TEST(PixelConversionPalette, MapsThroughThe555TableAndBack) {
    std::vector<uint8_t> pixelOf555(32768);
    for (uint32_t c = 0; c < 32768; ++c) pixelOf555[c] = static_cast<uint8_t>(c % 251);
    const struct {
        PixelLayout source;
        uint32_t pixel;
        uint32_t colour555;
    } cases[] = {
        {LAYOUT_565, 0xFFFF, 0x7FFF}, {LAYOUT_565, 0x0841, 0x0421}, {LAYOUT_555, 0x1234, 0x1234},
        {LAYOUT_8888, 0x00FF8040, 0x7E08}, {LAYOUT_888, 0x00FF8040, 0x7E08},
    };
    for (const auto& c : cases) {
        PixelConverter converter;
        ASSERT_TRUE(converter.PrepareToPalette(c.source, pixelOf555));
        const auto source = Pack({c.pixel, c.pixel, c.pixel}, c.source.bytesPerPixel);
        uint8_t target[4] = {0xA5, 0xA5, 0xA5, 0xA5};
        converter.ConvertRow(source.data(), target, 3);
        EXPECT_EQ(target[2], c.colour555 % 251) << std::hex << c.pixel;
        EXPECT_EQ(target[3], 0xA5) << "wrote past the row";
    }

    std::vector<uint32_t> colourOfPixel(256, 0);
    colourOfPixel[7] = 0x00FF8040;
    colourOfPixel[255] = 0x00FFFFFF;
    PixelConverter back;
    ASSERT_TRUE(back.PrepareFromPalette(colourOfPixel, LAYOUT_565));
    const uint8_t pixels[3] = {7, 255, 0};
    uint16_t words[4] = {1, 1, 1, 0xBEEF};
    back.ConvertRow(pixels, reinterpret_cast<uint8_t*>(words), 3);
    EXPECT_EQ(words[0], 0xFC08);
    EXPECT_EQ(words[1], 0xFFFF);
    EXPECT_EQ(words[2], 0x0000);
    EXPECT_EQ(words[3], 0xBEEF);
    EXPECT_FALSE(back.PrepareFromPalette(std::vector<uint32_t>(16), LAYOUT_565));
    EXPECT_FALSE(back.PrepareToPalette(LAYOUT_565, std::vector<uint8_t>(256)));
}

TEST(PixelLayouts, PixelOfColourPlacesChannelsByMask) {
    EXPECT_EQ(PixelOfColour(LAYOUT_565, 0x00FFFFFF), 0xFFFFu);
    EXPECT_EQ(PixelOfColour(LAYOUT_555, 0x00FFFFFF), 0x7FFFu);
    EXPECT_EQ(PixelOfColour(LAYOUT_8888, 0x00332211), 0x112233u);  // COLORREF is 0x00BBGGRR
    EXPECT_EQ(PixelOfColour(LAYOUT_565, 0x000000FF), 0xF800u);
}

TEST(PixelLayouts, SwapsPixelBytes) {
    uint8_t pixels[] = {1, 2, 3, 4, 5, 6, 7, 8};
    SwapPixelBytes(pixels, 2, 4);
    const uint8_t swapped[] = {4, 3, 2, 1, 8, 7, 6, 5};
    EXPECT_EQ(0, std::memcmp(pixels, swapped, sizeof pixels));
    SwapPixelBytes(pixels, 4, 2);
    const uint8_t again[] = {3, 4, 1, 2, 7, 8, 5, 6};
    EXPECT_EQ(0, std::memcmp(pixels, again, sizeof pixels));
}

}  // namespace
}  // namespace vt
