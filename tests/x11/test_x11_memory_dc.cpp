// The X11 display services without a server: memory DCs and bitmaps on their own, with GDI's
// rules of selecting and deleting, and the copies between them.
#include <gtest/gtest.h>

#include "platform/x11/x11_display.h"

#include <cstring>
#include <vector>

#include "x11_test_support.h"

namespace vt {
namespace {

using namespace x11test;

TEST(X11MemoryDc, BitmapLivesWhileSelectedAndGoesAfter) {
    X11Display gdi(nullptr);
    EXPECT_EQ(gdi.CreateDCA("DISPLAY", nullptr, nullptr, nullptr), nullptr);  // no server
    HDC dc = gdi.CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    const BITMAPINFO info = Header(3, -2, 16);
    void* bits = nullptr;
    HBITMAP bitmap = gdi.CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_NE(bits, nullptr);
    // A fresh memory DC holds the stock bitmap, which the first select gives back.
    HBITMAP stock = gdi.SelectObject(dc, bitmap);
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(gdi.DeleteObject(bitmap), FALSE);  // still the DC's surface
    EXPECT_EQ(gdi.SelectObject(dc, stock), bitmap);
    EXPECT_EQ(gdi.DeleteObject(bitmap), TRUE);   // selected out: free to go
    EXPECT_EQ(gdi.DeleteObject(stock), TRUE);    // a stock object: nothing happens
    EXPECT_EQ(gdi.SelectObject(dc, stock), stock);

    HBITMAP second = gdi.CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    gdi.SelectObject(dc, second);
    EXPECT_EQ(gdi.DeleteDC(dc), TRUE);           // the bitmap it held lives on, unselected
    EXPECT_EQ(gdi.DeleteObject(second), TRUE);
    EXPECT_EQ(gdi.DeleteObject(second), FALSE);  // stale handles fail instead of freeing twice
    EXPECT_EQ(gdi.DeleteObject(bitmap), FALSE);
    EXPECT_EQ(gdi.DeleteDC(dc), FALSE);
}

TEST(X11MemoryDc, MakesEachFrameBufferFormatAndRefusesOthers) {
    X11Display gdi(nullptr);
    for (int depth : {15, 16, 24, 32}) {
        const BITMAPINFO info = Header(5, -3, depth);
        void* bits = nullptr;
        HBITMAP bitmap = gdi.CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        EXPECT_NE(bitmap, nullptr) << depth;
        EXPECT_NE(bits, nullptr) << depth;
        EXPECT_EQ(gdi.DeleteObject(bitmap), TRUE);
    }
    BITMAPINFO eight = Header(5, -3, 8);
    BITMAPINFO empty = Header(0, -3, 16);
    for (const BITMAPINFO* info : {&eight, &empty, static_cast<BITMAPINFO*>(nullptr)}) {
        void* bits = &gdi;
        EXPECT_EQ(gdi.CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
        EXPECT_EQ(bits, nullptr);
    }
}

TEST(X11MemoryDc, CopiesBetweenFormatsInsideBothBitmaps) {
    X11Display gdi(nullptr);
    HDC from = gdi.CreateCompatibleDC(nullptr), to = gdi.CreateCompatibleDC(nullptr);
    const BITMAPINFO info16 = Header(3, -2, 16), info32 = Header(2, -2, 32);
    void *bits16, *bits32;
    HBITMAP b16 = gdi.CreateDIBSection(from, &info16, DIB_RGB_COLORS, &bits16, nullptr, 0);
    HBITMAP b32 = gdi.CreateDIBSection(to, &info32, DIB_RGB_COLORS, &bits32, nullptr, 0);
    gdi.SelectObject(from, b16);
    gdi.SelectObject(to, b32);
    const auto picture = Picture(3, 2, 16, {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0x0841});
    std::memcpy(bits16, picture.data(), picture.size());

    // 3 x 2 at (1, 0) into a 2 x 2 bitmap: one column fits.
    EXPECT_EQ(gdi.BitBlt(to, 1, 0, 3, 2, from, 0, 0, SRCCOPY), TRUE);
    EXPECT_EQ(PixelAt(bits32, 8, 0, 0, 4), 0u);
    EXPECT_EQ(PixelAt(bits32, 8, 1, 0, 4), 0xFF0000u);
    EXPECT_EQ(PixelAt(bits32, 8, 1, 1, 4), 0xFFFFFFu);
    // From a negative source position the rectangle starts inside the source.
    EXPECT_EQ(gdi.BitBlt(to, 0, 0, 2, 2, from, -1, 0, SRCCOPY), TRUE);
    EXPECT_EQ(PixelAt(bits32, 8, 1, 0, 4), 0xFF0000u);
    EXPECT_EQ(PixelAt(bits32, 8, 1, 1, 4), 0xFFFFFFu);
    EXPECT_EQ(gdi.BitBlt(to, 0, 0, 2, 2, from, 0, 0, 0x00EE0086 /* SRCPAINT */), FALSE);

    gdi.DeleteDC(from);
    gdi.DeleteDC(to);
    gdi.DeleteObject(b16);
    gdi.DeleteObject(b32);
}

// A memory DC holding a top-down 32-bit DIB section of its own, every byte 0x5A to begin with,
// so that a pixel a put should not touch shows.
class MemoryTarget {
public:
    MemoryTarget(X11Display& gdi, int width, int height) : m_gdi(gdi), m_nWidth(width) {
        m_hDC = gdi.CreateCompatibleDC(nullptr);
        const BITMAPINFO info = Header(width, -height, 32);
        m_hBitmap = gdi.CreateDIBSection(m_hDC, &info, DIB_RGB_COLORS, &m_pBits, nullptr, 0);
        m_hStock = gdi.SelectObject(m_hDC, m_hBitmap);
        if (m_pBits) std::memset(m_pBits, 0x5A, static_cast<size_t>(width) * height * 4);
    }
    ~MemoryTarget() {
        m_gdi.SelectObject(m_hDC, m_hStock);
        m_gdi.DeleteDC(m_hDC);
        m_gdi.DeleteObject(m_hBitmap);
    }
    bool Ok() const { return m_hDC && m_hBitmap && m_pBits && m_hStock; }
    HDC Dc() const { return m_hDC; }
    uint32_t Pixel(int i) const { return PixelAt(m_pBits, m_nWidth * 4, i % m_nWidth, i / m_nWidth, 4); }

private:
    X11Display& m_gdi;
    int m_nWidth;
    HDC m_hDC = nullptr;
    HBITMAP m_hBitmap = nullptr, m_hStock = nullptr;
    void* m_pBits = nullptr;
};

// StretchDIBits from plain memory into a memory bitmap: the rows the header says, in the
// order it says, at the DIB stride, and nothing outside the rectangle.
TEST(X11MemoryDc, StretchDIBitsReadsTheSourceAsItsHeaderSays) {
    struct Case {
        const char* name;
        int targetWidth, targetHeight;
        BITMAPINFO source;
        std::vector<uint8_t> pixels;  // as stored
        int width, height;            // put unscaled at (0, 0) from (0, 0)
        std::vector<uint32_t> expected;  // the target, top row first
    };
    const uint32_t rows[3] = {0x000001, 0x000002, 0x000003};  // bottom, middle, top
    const Case cases[] = {
        // Bottom-up: the first row in memory is the bottom row of the picture; the bottom two
        // rows arrive, top one first.
        {"bottom-up", 1, 2, Header(1, 3, 32),
         std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(rows),
                              reinterpret_cast<const uint8_t*>(rows + 3)),
         1, 2, {2, 1}},
        // 3 x 2 pixels of 5-6-5: rows of 6 bytes padded to the DIB stride of 8.
        {"stride and rectangle", 4, 2, Header(3, -2, 16),
         Picture(3, 2, 16, {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0x0841}), 3, 2,
         {0xFF0000, 0x00FF00, 0x0000FF, 0x5A5A5A5A, 0xFFFFFF, 0x000000, 0x080808, 0x5A5A5A5A}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        X11Display gdi(nullptr);
        MemoryTarget target(gdi, c.targetWidth, c.targetHeight);
        ASSERT_TRUE(target.Ok());
        EXPECT_EQ(gdi.StretchDIBits(target.Dc(), 0, 0, c.width, c.height, 0, 0, c.width, c.height,
                                    c.pixels.data(), &c.source, DIB_RGB_COLORS, SRCCOPY),
                  c.height);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(target.Pixel(static_cast<int>(i)), c.expected[i]) << "pixel " << i;
    }
}

TEST(X11MemoryDc, StretchDIBitsRefusesScaledCopies) {
    X11Display gdi(nullptr);
    MemoryTarget target(gdi, 1, 2);
    ASSERT_TRUE(target.Ok());
    const BITMAPINFO source = Header(1, 3, 32);
    const uint32_t rows[3] = {1, 2, 3};
    EXPECT_EQ(gdi.StretchDIBits(target.Dc(), 0, 0, 2, 2, 0, 0, 1, 1, rows, &source, DIB_RGB_COLORS, SRCCOPY), 0);
    EXPECT_EQ(target.Pixel(0), 0x5A5A5A5Au);
}

}  // namespace
}  // namespace vt
