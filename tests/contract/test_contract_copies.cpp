// Copies between the screen, memory bitmaps and plain memory: clipped to both surfaces and to
// the source picture (pixels outside either are neither read nor written, and the destination
// keeps what it had there), and bottom-up sources read from their bottom row.
//
// One picture serves most cases, three by two, top row first:
//     RED    GREEN  BLUE
//     YELLOW CYAN   MAGENTA
// Top-down pictures are only ever copied whole in height from their top row: Windows counts a
// top-down picture's source row from the bottom as soon as a copy starts anywhere else, which
// the program never asks for.
#include "contract_support.h"

namespace vt::contract {
namespace {

using Pixels = std::vector<uint32_t>;
constexpr uint32_t K = BLACK, R = RED, G = GREEN, B = BLUE, Y = YELLOW, C = CYAN, M = MAGENTA,
                   W = WHITE;

// A pixel a case does not look at, and the pixels with those left out.
constexpr uint32_t ANY = 0xFFFFFFFF;
Pixels Known(Pixels actual, const Pixels& expected) {
    for (size_t i = 0; i < actual.size() && i < expected.size(); ++i)
        if (expected[i] == ANY) actual[i] = ANY;
    return actual;
}

Picture Sample(bool bottomUp = false) { return Picture(3, 2, bottomUp, {R, G, B, Y, C, M}); }

class ContractCopies : public ContractTest {
protected:
    // A 32-bit memory bitmap holding the sample picture.
    std::unique_ptr<MemoryBitmap> SampleBitmap() {
        auto bitmap = std::make_unique<MemoryBitmap>(Gdi(), 3, -2);
        EXPECT_TRUE(bitmap->Ok());
        EXPECT_NE(Put(Sample(), 0, 0, bitmap->Dc()), 0);
        return bitmap;
    }
};

// ---- the screen ----

TEST_P(ContractCopies, StretchDIBitsClipsToTheScreen) {
    CONTRACT_CASE(Clause::ClipToScreen);
    const int w = ScreenWidth(), h = ScreenHeight();
    FillScreen(0, 0, 4, 3, BLACK);
    FillScreen(w - 4, h - 3, 4, 3, BLACK);
    // Over the top-left corner: the picture's (1, 1) lands on the screen's (0, 0).
    EXPECT_NE(Put(Sample(), -1, -1), 0);
    EXPECT_EQ(Tones(ReadScreen(0, 0, 4, 3)), (Pixels{C, M, K, K, K, K, K, K, K, K, K, K}));
    // Over the bottom-right corner: its (0, 0) lands two pixels in from the right.
    EXPECT_NE(Put(Sample(), w - 2, h - 1), 0);
    EXPECT_EQ(Tones(ReadScreen(w - 4, h - 3, 4, 3)), (Pixels{K, K, K, K, K, K, K, K, K, K, R, G}));
}

TEST_P(ContractCopies, BitBltToTheScreenClips) {
    CONTRACT_CASE(Clause::ClipToScreen);
    auto sample = SampleBitmap();
    const int w = ScreenWidth(), h = ScreenHeight();
    FillScreen(0, 0, 4, 3, BLACK);
    FillScreen(w - 4, h - 3, 4, 3, BLACK);
    EXPECT_NE(Gdi().BitBlt(Screen(), -2, -1, 3, 2, sample->Dc(), 0, 0, SRCCOPY), FALSE);
    EXPECT_EQ(Tones(ReadScreen(0, 0, 4, 3)), (Pixels{M, K, K, K, K, K, K, K, K, K, K, K}));
    EXPECT_NE(Gdi().BitBlt(Screen(), w - 1, h - 2, 3, 2, sample->Dc(), 0, 0, SRCCOPY), FALSE);
    EXPECT_EQ(Tones(ReadScreen(w - 4, h - 3, 4, 3)), (Pixels{K, K, K, K, K, K, K, R, K, K, K, Y}));
}

// Where a copy's rectangle leaves the screen, what lands in the bitmap is not defined (Windows
// under Wine writes black there); what is on the screen arrives, and nothing outside the
// rectangle changes.
TEST_P(ContractCopies, BitBltFromTheScreenClips) {
    CONTRACT_CASE(Clause::ClipFromScreen);
    const int w = ScreenWidth(), h = ScreenHeight();
    EXPECT_NE(Put(Picture(2, 2, false, {R, G, B, W}), w - 2, h - 2), 0);
    EXPECT_NE(Put(Picture(2, 2, false, {C, M, Y, G}), 0, 0), 0);
    // 4 x 3 from two pixels before the bottom-right corner, into a 5 x 4 bitmap.
    MemoryBitmap past(Gdi(), 5, -4, 32, YELLOW);
    ASSERT_TRUE(past.Ok());
    EXPECT_NE(Gdi().BitBlt(past.Dc(), 0, 0, 4, 3, Screen(), w - 2, h - 2, SRCCOPY), FALSE);
    const Pixels pastExpected{R, G, ANY, ANY, Y,    B, W, ANY, ANY, Y,    ANY, ANY, ANY, ANY, Y,
                              Y, Y, Y,   Y,   Y};
    EXPECT_EQ(Known(Tones(past.Pixels()), pastExpected), pastExpected);
    // 3 x 3 from one pixel before the top-left corner, into a 4 x 4 bitmap.
    MemoryBitmap before(Gdi(), 4, -4, 32, BLUE);
    ASSERT_TRUE(before.Ok());
    EXPECT_NE(Gdi().BitBlt(before.Dc(), 0, 0, 3, 3, Screen(), -1, -1, SRCCOPY), FALSE);
    const Pixels beforeExpected{ANY, ANY, ANY, B,    ANY, C, M, B,    ANY, Y, G, B,    B, B, B, B};
    EXPECT_EQ(Known(Tones(before.Pixels()), beforeExpected), beforeExpected);
}

// ---- memory bitmaps and the source picture ----

TEST_P(ContractCopies, BitBltKeepsToBothBitmaps) {
    CONTRACT_CASE(Clause::ClipToBitmaps);
    auto sample = SampleBitmap();
    struct Case {
        const char* what;
        int x, y, xSrc, ySrc;  // a 3 x 2 copy into a 4 x 3 black bitmap
        Pixels expected;
    };
    const Case cases[] = {
        {"past the destination's bottom-right", 2, 1, 0, 0, {K, K, K, K, K, K, R, G, K, K, Y, C}},
        {"before the destination's top-left", -1, -1, 0, 0, {C, M, K, K, K, K, K, K, K, K, K, K}},
        {"from before the source's left edge", 0, 0, -1, 0, {K, R, G, K, K, Y, C, K, K, K, K, K}},
        {"from past the source's right edge", 0, 0, 2, 0, {B, K, K, K, M, K, K, K, K, K, K, K}},
        {"from past the source's bottom edge", 0, 0, 0, 1, {Y, C, M, K, K, K, K, K, K, K, K, K}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryBitmap target(Gdi(), 4, -3, 32, BLACK);
        ASSERT_TRUE(target.Ok());
        EXPECT_NE(Gdi().BitBlt(target.Dc(), c.x, c.y, 3, 2, sample->Dc(), c.xSrc, c.ySrc, SRCCOPY), FALSE);
        EXPECT_EQ(Tones(target.Pixels()), c.expected);
    }
}

TEST_P(ContractCopies, StretchDIBitsClipsToTheSource) {
    CONTRACT_CASE(Clause::ClipToBitmaps);
    struct Case {
        const char* what;
        int x, y, xSrc;  // a 3 x 2 copy into a 4 x 3 black bitmap
        Pixels expected;
    };
    const Case cases[] = {
        {"past the bitmap's bottom-right", 2, 1, 0, {K, K, K, K, K, K, R, G, K, K, Y, C}},
        {"before the bitmap's top-left", -2, -1, 0, {M, K, K, K, K, K, K, K, K, K, K, K}},
        {"from before the picture's left edge", 0, 0, -1, {K, R, G, K, K, Y, C, K, K, K, K, K}},
        {"from past the picture's right edge", 0, 0, 2, {B, K, K, K, M, K, K, K, K, K, K, K}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryBitmap target(Gdi(), 4, -3, 32, BLACK);
        ASSERT_TRUE(target.Ok());
        EXPECT_NE(PutPart(Sample(), c.x, c.y, 3, 2, c.xSrc, 0, target.Dc()), 0);
        EXPECT_EQ(Tones(target.Pixels()), c.expected);
    }
}

TEST_P(ContractCopies, EmptyCopiesChangeNothing) {
    CONTRACT_CASE(Clause::EmptyCopies);
    auto sample = SampleBitmap();
    MemoryBitmap target(Gdi(), 4, -3, 32, WHITE);
    ASSERT_TRUE(target.Ok());
    const Pixels white(12, W);
    struct Case {
        const char* what;
        int x, y, cx, cy;
    };
    const Case cases[] = {
        {"no width", 0, 0, 0, 2}, {"no height", 0, 0, 3, 0},
        {"right of the bitmap", 4, 0, 3, 2}, {"below the bitmap", 0, 3, 3, 2},
        {"left of the bitmap", -3, 0, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(Gdi().BitBlt(target.Dc(), c.x, c.y, c.cx, c.cy, sample->Dc(), 0, 0, SRCCOPY), FALSE);
        EXPECT_EQ(Tones(target.Pixels()), white);
        // An empty StretchDIBits has no result to rely on; one clipped away succeeds.
        const int lines = PutPart(Sample(), c.x, c.y, c.cx, c.cy, 0, 0, target.Dc());
        if (c.cx > 0 && c.cy > 0) {
            EXPECT_NE(lines, 0);
        }
        EXPECT_EQ(Tones(target.Pixels()), white);
    }
    // Wholly off the screen is no failure either.
    const int w = ScreenWidth(), h = ScreenHeight();
    FillScreen(w - 1, h - 1, 1, 1, WHITE);
    EXPECT_NE(Put(Sample(), w, h - 1), 0);
    EXPECT_NE(Gdi().BitBlt(Screen(), w - 1, h, 3, 2, sample->Dc(), 0, 0, SRCCOPY), FALSE);
    EXPECT_EQ(Tones(ReadScreen(w - 1, h - 1, 1, 1)), Pixels{W});
}

// ---- bottom-up sources ----

TEST_P(ContractCopies, BottomUpPicturesReadFlipped) {
    CONTRACT_CASE(Clause::BottomUpReads);
    // Four rows, top first: red, green, blue, white. Stored bottom row first.
    const Picture tall(1, 4, true, {R, G, B, W});
    struct Case {
        const char* what;
        int ySrc, rows;
        Pixels expected;  // the target's three rows
    };
    const Case cases[] = {
        {"the whole picture", 0, 4, {R, G, B}},  // the target is three rows high
        {"the bottom two rows", 0, 2, {B, W, K}},
        {"two rows from one above the bottom", 1, 2, {G, B, K}},
        {"the top row", 3, 1, {R, K, K}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryBitmap target(Gdi(), 1, -3, 32, BLACK);
        ASSERT_TRUE(target.Ok());
        EXPECT_NE(PutPart(tall, 0, 0, 1, c.rows, 0, c.ySrc, target.Dc()), 0);
        EXPECT_EQ(Tones(target.Pixels()), c.expected);
    }
    // The same on the screen, and a top-down copy of the same picture for comparison.
    EXPECT_NE(Put(Sample(true), 0, 0), 0);
    EXPECT_NE(Put(Sample(false), 0, 2), 0);
    EXPECT_EQ(Tones(ReadScreen(0, 0, 3, 4)), (Pixels{R, G, B, Y, C, M, R, G, B, Y, C, M}));
}

TEST_P(ContractCopies, BottomUpSectionsStoreFlipped) {
    CONTRACT_CASE(Clause::BottomUpDibSection);
    auto sample = SampleBitmap();
    MemoryBitmap upward(Gdi(), 3, 2, 32, BLACK);  // positive height: bottom-up
    ASSERT_TRUE(upward.Ok());
    ASSERT_NE(Gdi().BitBlt(upward.Dc(), 0, 0, 3, 2, sample->Dc(), 0, 0, SRCCOPY), FALSE);
    // The first row in memory is the picture's bottom row.
    const uint32_t* stored = reinterpret_cast<const uint32_t*>(upward.Bits());
    EXPECT_EQ(Tones(Pixels(stored, stored + 6)), (Pixels{Y, C, M, R, G, B}));
    // Read back, it is the picture the right way up, as a source too.
    MemoryBitmap back(Gdi(), 3, -2, 32, BLACK);
    ASSERT_TRUE(back.Ok());
    ASSERT_NE(Gdi().BitBlt(back.Dc(), 0, 0, 3, 2, upward.Dc(), 0, 0, SRCCOPY), FALSE);
    EXPECT_EQ(Tones(back.Pixels()), (Pixels{R, G, B, Y, C, M}));
    MemoryBitmap lower(Gdi(), 3, -1, 32, BLACK);
    ASSERT_TRUE(lower.Ok());
    ASSERT_NE(Gdi().BitBlt(lower.Dc(), 0, 0, 3, 1, upward.Dc(), 0, 1, SRCCOPY), FALSE);
    EXPECT_EQ(Tones(lower.Pixels()), (Pixels{Y, C, M})) << "source row 1 is the lower row";
}

CONTRACT_BACKENDS(ContractCopies);

}  // namespace
}  // namespace vt::contract
