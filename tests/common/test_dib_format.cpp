// Bitmap headers: stride, pixel layout or palette, and where the picture's rows are stored.
#include "platform/common/dib_format.h"

#include <gtest/gtest.h>

#include <climits>

namespace vt {
namespace {

struct Info {  // a BITMAPINFO as far as DescribeDib reads it
    struct {
        int32_t biWidth, biHeight;
        uint16_t biBitCount;
        uint32_t biCompression;
    } bmiHeader;
    uint32_t bmiColors[3];
};

Info Header(int32_t width, int32_t height, uint16_t bits, uint32_t compression = 0,
            uint32_t r = 0, uint32_t g = 0, uint32_t b = 0) {
    return {{width, height, bits, compression}, {r, g, b}};
}

TEST(DibStride, RoundsEachRowUpToFourBytes) {
    const struct {
        int64_t width;
        int bits;
        int64_t stride;
    } cases[] = {{1, 16, 4}, {2, 16, 4}, {3, 16, 8},  {5, 24, 16}, {1, 32, 4},
                 {7, 4, 4},  {9, 4, 8},  {3, 8, 4},   {640, 16, 1280},
                 {int64_t{1} << 40, 32, int64_t{1} << 42}};
    for (const auto& c : cases) EXPECT_EQ(DibStride(c.width, c.bits), c.stride) << c.width << "x" << c.bits;
}

TEST(DescribeDib, ReadsTheLayoutEachHeaderDeclares) {
    EXPECT_EQ(DescribeDib(Header(4, -4, 16)).layout, LAYOUT_555);
    EXPECT_EQ(DescribeDib(Header(4, -4, 16, 3, 0xF800, 0x07E0, 0x001F)).layout, LAYOUT_565);
    EXPECT_EQ(DescribeDib(Header(4, -4, 24)).layout, LAYOUT_888);
    EXPECT_EQ(DescribeDib(Header(4, -4, 32)).layout, LAYOUT_8888);
    EXPECT_EQ(DescribeDib(Header(4, -4, 32, 3, 0xFF, 0xFF00, 0xFF0000)).layout,
              (PixelLayout{0xFF, 0xFF00, 0xFF0000, 4}));
    EXPECT_TRUE(DescribeDib(Header(4, -4, 16)).HasPixels());
    EXPECT_EQ(DescribeDib(Header(4, 4, 8)).paletteBits, 8);
    EXPECT_EQ(DescribeDib(Header(4, 4, 4)).paletteBits, 4);
    EXPECT_TRUE(DescribeDib(Header(4, 4, 8)).HasPalette());
    EXPECT_FALSE(DescribeDib(Header(4, 4, 8)).HasPixels());
    // Neither pixels nor palette: bit fields without masks, at 24 bits, or compressed.
    for (const Info& info : {Header(4, 4, 16, 3), Header(4, 4, 24, 3), Header(4, 4, 8, 1),
                             Header(4, 4, 1)}) {
        EXPECT_FALSE(DescribeDib(info).HasPixels());
        EXPECT_FALSE(DescribeDib(info).HasPalette());
    }
}

TEST(DescribeDib, RefusesEmptyAndOversizedPictures) {
    EXPECT_FALSE(DescribeDib(Header(0, 4, 16)).sane);
    EXPECT_FALSE(DescribeDib(Header(-3, 4, 16)).sane);
    EXPECT_FALSE(DescribeDib(Header(4, 0, 16)).sane);
    EXPECT_FALSE(DescribeDib(Header(4, INT_MIN, 32)).sane);
    EXPECT_FALSE(DescribeDib(Header(INT_MAX, INT_MAX, 32)).sane);
    EXPECT_FALSE(DescribeDib(Header(65536, 8193, 32)).sane);  // just over 2^31 bytes
    EXPECT_TRUE(DescribeDib(Header(65536, 8192, 32)).sane);
    EXPECT_EQ(DescribeDib(Header(0, 4, 16)).rows, 0);
}

TEST(DescribeDib, FindsEachRowTopFirstOrBottomFirst) {
    const DibFormat topDown = DescribeDib(Header(3, -5, 16));
    EXPECT_FALSE(topDown.bottomUp);
    EXPECT_EQ(topDown.rows, 5);
    EXPECT_EQ(topDown.stride, 8);
    EXPECT_EQ(topDown.Bytes(), 40);
    EXPECT_EQ(topDown.RowOffset(0), 0);
    EXPECT_EQ(topDown.RowOffset(4), 32);
    EXPECT_EQ(topDown.RowStep(), 8);
    EXPECT_EQ(topDown.SourceTop(1, 2), 1);

    // A positive height: the first stored row is the bottom of the picture, and a source
    // rectangle's y counts from the bottom too.
    const DibFormat bottomUp = DescribeDib(Header(3, 5, 16));
    EXPECT_TRUE(bottomUp.bottomUp);
    EXPECT_EQ(bottomUp.RowOffset(0), 32);
    EXPECT_EQ(bottomUp.RowOffset(4), 0);
    EXPECT_EQ(bottomUp.RowStep(), -8);
    EXPECT_EQ(bottomUp.SourceTop(0, 2), 3);  // the bottom two rows
    EXPECT_EQ(bottomUp.SourceTop(1, 2), 2);
    EXPECT_EQ(bottomUp.SourceTop(0, 5), 0);
}

}  // namespace
}  // namespace vt
