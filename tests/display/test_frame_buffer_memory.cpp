// The memory variant of the frame buffer: its bitmap header per depth, pitch and pixel size.
#include <gtest/gtest.h>

#include <cstdint>

#include "display/frame_buffer.h"

namespace vt {
namespace {

TEST(FrameBufferMemory, HeaderDescribesEachDepth) {
    struct Case {
        int32_t depth;
        WORD bitCount;
        DWORD compression;
        DWORD masks[3];
        int32_t bytesPerPixel;
    };
    const Case cases[] = {
        {15, 16, BI_RGB, {0, 0, 0}, 2},
        {16, 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, 2},
        {24, 24, BI_RGB, {0, 0, 0}, 3},
        {32, 32, BI_RGB, {0, 0, 0}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth);
        FrameBuffer fb(640, 480, c.depth, 1);
        const BITMAPINFOHEADER& h = fb.m_bmi.bmiHeader;
        EXPECT_EQ(h.biSize, 40u);
        EXPECT_EQ(h.biWidth, 640);
        EXPECT_EQ(h.biHeight, -480);  // top row first
        EXPECT_EQ(h.biPlanes, 1);
        EXPECT_EQ(h.biBitCount, c.bitCount);
        EXPECT_EQ(h.biCompression, c.compression);
        EXPECT_EQ(h.biSizeImage, 0u);
        EXPECT_EQ(h.biXPelsPerMeter, 0);
        EXPECT_EQ(h.biYPelsPerMeter, 0);
        EXPECT_EQ(h.biClrUsed, 0u);
        EXPECT_EQ(h.biClrImportant, 0u);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(fb.m_bmi.bmiColors[i], c.masks[i]) << i;
        for (int i = 3; i < 256; ++i) ASSERT_EQ(fb.m_bmi.bmiColors[i], 0u) << i;
        EXPECT_EQ(fb.m_nDepth, c.depth);
        EXPECT_EQ(fb.m_nBytesPerPixel, c.bytesPerPixel);
        EXPECT_EQ(fb.m_nPitch, 640 * c.bytesPerPixel);
        EXPECT_EQ(fb.m_nWidth, 640);
        EXPECT_EQ(fb.m_nHeight, 480);
        // No handles: plain memory.
        EXPECT_EQ(fb.m_hBitmap, nullptr);
        EXPECT_EQ(fb.m_hOldBitmap, nullptr);
        EXPECT_EQ(fb.m_hMemDC, nullptr);
        EXPECT_NE(fb.m_pBits, nullptr);
    }
}

// The pitch is width x bytes per pixel with bit 0 cleared: one less when the product is odd.
TEST(FrameBufferMemory, PitchClearsTheLowestBitOfTheRowBytes) {
    struct Case {
        int32_t width, depth, pitch;
    };
    const Case cases[] = {{640, 16, 1280}, {640, 32, 2560}, {7, 16, 14},  {7, 32, 28},
                          {7, 24, 20},     {5, 24, 14},     {1, 24, 2},   {1, 8, 0},
                          {3, 8, 2},       {4, 8, 4},       {1, 15, 2},   {1919, 32, 7676}};
    for (const Case& c : cases) {
        FrameBuffer fb(c.width, 3, c.depth, 1);
        EXPECT_EQ(fb.m_nPitch, c.pitch) << c.width << "x" << c.depth;
    }
}

// The renderer steps rows by width x 2 or x 4 bytes and never reads the pitch: at the depths
// it draws, with an even width, the two agree.
TEST(FrameBufferMemory, PitchIsTheRenderersRowStepForEvenWidths) {
    for (const int32_t depth : {15, 16, 32})
        for (const int32_t width : {2, 320, 640, 1920}) {
            FrameBuffer fb(width, 2, depth, 1);
            EXPECT_EQ(fb.m_nPitch, width * (depth == 32 ? 4 : 2)) << width << "x" << depth;
        }
}

TEST(FrameBufferMemory, PixelBlockIsClearedAndCoversEveryRow) {
    FrameBuffer fb(7, 5, 16, 1);  // odd width: the DIB stride (16) exceeds the pitch (14)
    EXPECT_EQ(fb.DibStride(), 16);
    for (int i = 0; i < fb.DibStride() * 5; ++i) ASSERT_EQ(fb.m_pBits[i], 0) << i;
}

}  // namespace
}  // namespace vt
