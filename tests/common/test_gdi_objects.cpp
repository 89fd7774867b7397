// The life of DCs and bitmaps and the rules of selecting and deleting them.
#include "platform/common/gdi_objects.h"

#include <gtest/gtest.h>

#include <string>

namespace vt {
namespace {

using Table = GdiObjects<int, std::string>;

TEST(GdiObjects, AFreshMemoryDcHoldsTheStockBitmap) {
    Table table;
    // The flag tells a memory DC (true), which can hold a bitmap, from a screen DC (false), which
    // Select refuses.
    const uintptr_t dc = table.AddDc(true);
    const uintptr_t bitmap = table.AddBitmap("frame");
    uintptr_t previous = 0;
    ASSERT_EQ(table.Select(dc, bitmap, &previous), GdiVerdict::Done);
    EXPECT_EQ(previous, table.StockHandle());
    EXPECT_EQ(table.SurfaceOf(*table.FindDc(dc))->data, "frame");
    // Selecting the stock bitmap back gives the frame's bitmap back, free to delete.
    ASSERT_EQ(table.Select(dc, previous, &previous), GdiVerdict::Done);
    EXPECT_EQ(previous, bitmap);
    // This succeeds because the Select above took the bitmap out of the DC; while it is held, the
    // answer is StillSelected.
    EXPECT_EQ(table.DeleteBitmap(bitmap), GdiVerdict::Done);
    EXPECT_EQ(table.DeleteDc(dc), GdiVerdict::Done);
    EXPECT_EQ(table.DcCount(), 0u);
    // The stock bitmap still exists here, so BitmapCount leaves it out.
    EXPECT_EQ(table.BitmapCount(), 0u);
}

TEST(GdiObjects, ABitmapIsTheSurfaceOfOneDcAtATime) {
    Table table;
    const uintptr_t a = table.AddDc(true), b = table.AddDc(true), screen = table.AddDc(false);
    const uintptr_t bitmap = table.AddBitmap("x");
    uintptr_t previous = 0;
    ASSERT_EQ(table.Select(a, bitmap, &previous), GdiVerdict::Done);
    EXPECT_EQ(table.Select(b, bitmap, &previous), GdiVerdict::HeldElsewhere);
    // Holding is judged against the DC asked for: the holder may select its bitmap again, and then
    // previous names that same bitmap.
    EXPECT_EQ(table.Select(a, bitmap, &previous), GdiVerdict::Done) << "again into its own DC";
    EXPECT_EQ(previous, bitmap);
    // The bitmap is still held by a at this point, so the answer also shows that the kind of DC is
    // judged before who holds the bitmap.
    EXPECT_EQ(table.Select(screen, bitmap, &previous), GdiVerdict::NotMemoryDc);
    EXPECT_EQ(table.SurfaceOf(*table.FindDc(screen)), nullptr);
    // The stock bitmap goes into any number of DCs.
    EXPECT_EQ(table.Select(b, table.StockHandle(), &previous), GdiVerdict::Done);
}

TEST(GdiObjects, DeletingFollowsWhatIsSelected) {
    Table table;
    const uintptr_t dc = table.AddDc(true);
    const uintptr_t bitmap = table.AddBitmap("x");
    // A caller that does not want the previous handle may pass nullptr.
    table.Select(dc, bitmap, nullptr);
    EXPECT_EQ(table.DeleteBitmap(bitmap), GdiVerdict::StillSelected);
    EXPECT_NE(table.FindBitmap(bitmap), nullptr) << "refused: the DC would draw into freed memory";
    // Deleting the stock bitmap reports success but removes nothing, so code that deletes whatever
    // Select handed back gets no error.
    EXPECT_EQ(table.DeleteBitmap(table.StockHandle()), GdiVerdict::Done);
    EXPECT_NE(table.FindBitmap(table.StockHandle()), nullptr) << "stock objects are never deleted";
    // The DC goes; the bitmap it held lives on, unselected.
    EXPECT_EQ(table.DeleteDc(dc), GdiVerdict::HeldABitmap);
    // A heldBy of 0 means that no DC holds the bitmap. DeleteDc has to clear it, or the delete
    // below would be refused on account of a DC that is gone.
    EXPECT_EQ(table.FindBitmap(bitmap)->heldBy, 0u);
    EXPECT_EQ(table.DeleteBitmap(bitmap), GdiVerdict::Done);
}

TEST(GdiObjects, StaleAndForeignHandlesFail) {
    Table table;
    const uintptr_t dc = table.AddDc(true);
    const uintptr_t bitmap = table.AddBitmap("x");
    // DCs and bitmaps draw their handles from one source, so a handle of the wrong kind must fail
    // as unknown rather than reach an object of the other kind.
    EXPECT_EQ(table.Select(bitmap, bitmap, nullptr), GdiVerdict::UnknownDc);
    EXPECT_EQ(table.Select(dc, dc, nullptr), GdiVerdict::UnknownBitmap);
    EXPECT_EQ(table.DeleteDc(bitmap), GdiVerdict::UnknownDc);
    EXPECT_EQ(table.DeleteBitmap(dc), GdiVerdict::UnknownBitmap);
    EXPECT_EQ(table.DeleteBitmap(bitmap), GdiVerdict::Done);
    EXPECT_EQ(table.DeleteBitmap(bitmap), GdiVerdict::UnknownBitmap);
    EXPECT_EQ(table.DeleteDc(dc), GdiVerdict::Done);
    EXPECT_EQ(table.DeleteDc(dc), GdiVerdict::UnknownDc);
    EXPECT_EQ(table.Select(dc, table.StockHandle(), nullptr), GdiVerdict::UnknownDc);
    // A handle is never given out again, so an old one cannot come back to life.
    const uintptr_t next = table.AddBitmap("y");
    EXPECT_NE(next, bitmap);
    EXPECT_NE(next, dc);
    // 0 stands for "no handle", as in heldBy, so neither lookup may find anything under it.
    EXPECT_EQ(table.FindDc(0), nullptr);
    EXPECT_EQ(table.FindBitmap(0), nullptr);
}

// The table calls the function once for each handle, first for its own stock bitmap. Counting up
// by 8 from 0x40 gives 0x48 to the stock bitmap, 0x50 to the DC and 0x58 to the bitmap. The lambda
// refers to next, which is therefore declared before the table and outlives it.
TEST(GdiObjects, TakesHandlesFromTheBackendWhenGiven) {
    uintptr_t next = 0x40;
    Table table([&next] { return next += 8; });
    EXPECT_EQ(table.StockHandle(), 0x48u);
    EXPECT_EQ(table.AddDc(false), 0x50u);
    EXPECT_EQ(table.AddBitmap("x"), 0x58u);
}

}  // namespace
}  // namespace vt
