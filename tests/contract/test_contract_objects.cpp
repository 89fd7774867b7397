// The life of GDI objects: memory DCs, DIB sections, what SelectObject hands back, and when
// DeleteObject and DeleteDC free what they are given, as Windows rules them.
#include <cstring>

#include "contract_support.h"

namespace vt::contract {
namespace {

class ContractObjects : public ContractTest {
protected:
    HBITMAP NewDib(int width, int height, void** bits = nullptr) {
        const BITMAPINFO info = Header(width, height, 32);
        void* pixels = nullptr;
        HBITMAP bitmap = Gdi().CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
        EXPECT_NE(bitmap, nullptr);
        EXPECT_NE(pixels, nullptr);
        if (bits) *bits = pixels;
        return bitmap;
    }
    // Whether drawing on `dc` reaches `bits` (a top-down 32-bit DIB): one red pixel is put
    // at (0, 0) with StretchDIBits.
    bool DrawsInto(HDC dc, void* bits) {
        std::memset(bits, 0, 4);
        const Picture red(1, 1, RED);
        return Put(red, 0, 0, dc) != 0 && Tone(*static_cast<uint32_t*>(bits)) == RED;
    }
};

TEST_P(ContractObjects, SelectObjectGivesThePrevious) {
    CONTRACT_CASE(Clause::SelectReturnsPrevious);
    HDC dc = Gdi().CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    HBITMAP first = NewDib(4, -3), second = NewDib(2, -2);
    // Every memory DC starts with a 1 x 1 bitmap of its own; nullptr would mean failure.
    HBITMAP stock = Gdi().SelectObject(dc, first);
    EXPECT_NE(stock, nullptr);
    EXPECT_NE(stock, first);
    EXPECT_EQ(Gdi().SelectObject(dc, second), first);
    EXPECT_EQ(Gdi().SelectObject(dc, stock), second);
    // Both are out again: each can go while the DC lives on.
    EXPECT_NE(Gdi().DeleteObject(first), FALSE);
    EXPECT_NE(Gdi().DeleteObject(second), FALSE);
    EXPECT_NE(Gdi().DeleteDC(dc), FALSE);
}

TEST_P(ContractObjects, ABitmapIsInOneDcAtATime) {
    CONTRACT_CASE(Clause::SelectIntoOneDcOnly);
    HDC a = Gdi().CreateCompatibleDC(nullptr), b = Gdi().CreateCompatibleDC(Screen());
    ASSERT_TRUE(a && b);
    void* bits = nullptr;
    HBITMAP bitmap = NewDib(2, -2, &bits);
    Gdi().SelectObject(a, bitmap);
    EXPECT_EQ(Gdi().SelectObject(b, bitmap), nullptr) << "already selected into another DC";
    EXPECT_EQ(Gdi().SelectObject(Screen(), bitmap), nullptr) << "the screen DC takes no bitmap";
    EXPECT_TRUE(DrawsInto(a, bits)) << "the DC that holds it still draws into it";
    EXPECT_NE(Gdi().DeleteDC(a), FALSE);
    EXPECT_NE(Gdi().DeleteDC(b), FALSE);
    EXPECT_NE(Gdi().DeleteObject(bitmap), FALSE);
}

TEST_P(ContractObjects, DeleteObjectWaitsForDeselect) {
    CONTRACT_CASE(Clause::DeleteSelectedBitmap);
    HDC dc = Gdi().CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    void* bits = nullptr;
    HBITMAP bitmap = NewDib(2, -2, &bits), other = NewDib(1, -1);
    Gdi().SelectObject(dc, bitmap);
    EXPECT_EQ(Gdi().DeleteObject(bitmap), FALSE) << "a selected bitmap is not deleted";
    EXPECT_TRUE(DrawsInto(dc, bits)) << "and stays the DC's surface, pixels and all";
    // Another bitmap takes its place; now it goes.
    EXPECT_EQ(Gdi().SelectObject(dc, other), bitmap);
    EXPECT_NE(Gdi().DeleteObject(bitmap), FALSE);
    EXPECT_NE(Gdi().DeleteDC(dc), FALSE);
    EXPECT_NE(Gdi().DeleteObject(other), FALSE);
}

TEST_P(ContractObjects, DeleteDcLetsGoOfItsBitmap) {
    CONTRACT_CASE(Clause::DeleteDcReleasesBitmap);
    HDC dc = Gdi().CreateCompatibleDC(nullptr), next = Gdi().CreateCompatibleDC(nullptr);
    ASSERT_TRUE(dc && next);
    void* bits = nullptr;
    HBITMAP bitmap = NewDib(2, -2, &bits);
    Gdi().SelectObject(dc, bitmap);
    EXPECT_NE(Gdi().DeleteDC(dc), FALSE) << "a DC may go with its bitmap still selected";
    // The bitmap is free: another DC can take it, and it can be deleted.
    Gdi().SelectObject(next, bitmap);
    EXPECT_TRUE(DrawsInto(next, bits));
    EXPECT_NE(Gdi().DeleteDC(next), FALSE);
    EXPECT_NE(Gdi().DeleteObject(bitmap), FALSE);
}

TEST_P(ContractObjects, DeletingTwiceFailsTheSecondTime) {
    CONTRACT_CASE(Clause::StaleHandles);
    HDC screen = Gdi().CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HDC memory = Gdi().CreateCompatibleDC(nullptr);
    ASSERT_TRUE(screen && memory);
    HBITMAP bitmap = NewDib(1, -1);
    EXPECT_NE(Gdi().DeleteDC(screen), FALSE);
    EXPECT_EQ(Gdi().DeleteDC(screen), FALSE);
    EXPECT_NE(Gdi().DeleteDC(memory), FALSE);
    EXPECT_EQ(Gdi().DeleteDC(memory), FALSE);
    EXPECT_NE(Gdi().DeleteObject(bitmap), FALSE);
    EXPECT_EQ(Gdi().DeleteObject(bitmap), FALSE);
}

// The pixel pointer of a DIB section addresses its rows at the DIB stride, in the layout the
// header declares: three pixels of an odd-width bitmap in each format, read back through a
// copy to a 32-bit bitmap.
struct LayoutCase {
    int bits;
    uint32_t red, green, blue, white;  // the stored values
};

TEST_P(ContractObjects, DibSectionRowsLieAtTheStride) {
    CONTRACT_CASE(Clause::DibSectionLayout);
    const LayoutCase cases[] = {
        {15, 0x7C00, 0x03E0, 0x001F, 0x7FFF},
        {16, 0xF800, 0x07E0, 0x001F, 0xFFFF},
        {24, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF},
        {32, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE("DIB of " + std::to_string(c.bits) + " bits");
        MemoryBitmap source(Gdi(), 3, -2, c.bits);
        ASSERT_TRUE(source.Ok());
        std::memset(source.Bits(), 0, static_cast<size_t>(DibStride(3, c.bits)) * 2);
        const int bytes = c.bits == 15 ? 2 : c.bits / 8;
        auto store = [&](int x, int y, uint32_t value) {
            std::memcpy(source.Bits() + y * DibStride(3, c.bits) + x * bytes, &value, bytes);
        };
        store(0, 0, c.red);
        store(2, 0, c.green);
        store(1, 1, c.blue);
        store(2, 1, c.white);
        MemoryBitmap copy(Gdi(), 3, -2);
        ASSERT_TRUE(copy.Ok());
        ASSERT_NE(Gdi().BitBlt(copy.Dc(), 0, 0, 3, 2, source.Dc(), 0, 0, SRCCOPY), FALSE);
        EXPECT_EQ(Tones(copy.Pixels()), (std::vector<uint32_t>{RED, BLACK, GREEN, BLACK, BLUE, WHITE}));
    }
}

CONTRACT_BACKENDS(ContractObjects);

}  // namespace
}  // namespace vt::contract
