// The simulated desktop's display half is honest where the program's faults would show: the
// two 16-bit formats answer differently, modes are refused, DIB rows are read at their real
// stride and never past the buffer, copies clip, and misuse of GDI objects is noticed.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/sim/sim_desktop.h"
#include "support/dib_header.h"

namespace vt {
namespace {

using sim::ScreenMode;

using test::Header;

struct CapsCase {
    int bits;
    // Differs from bits only for the 15-bit screen, which reports 16 just as the real 16-bit one
    // does.
    int reported;
    COLORREF nearest;  // of 0x00100810
    // GoogleTest finds this by argument-dependent lookup and uses it to name the case in its
    // messages instead of dumping the raw bytes.
    friend void PrintTo(const CapsCase& c, std::ostream* os) { *os << c.bits << " bits"; }
};

class SimScreenCaps : public ::testing::TestWithParam<CapsCase> {};

TEST_P(SimScreenCaps, ReportsDepthAndNearestColour) {
    SimDesktop sim({64, 48, GetParam().bits});
    HDC dc = sim.CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    EXPECT_EQ(sim.GetDeviceCaps(dc, HORZRES), 64);
    EXPECT_EQ(sim.GetDeviceCaps(dc, VERTRES), 48);
    EXPECT_EQ(sim.GetDeviceCaps(dc, BITSPIXEL), GetParam().reported);
    // A COLORREF is 0x00BBGGRR, so the colour asked for has red 0x10, green 0x08 and blue 0x10.
    // The 16-bit screen returns it unchanged and the 15-bit one returns 0x08, 0, 0x08. That answer
    // is how a program can tell the two formats apart, since BITSPIXEL is 16 for both.
    EXPECT_EQ(sim.GetNearestColor(dc, 0x00100810), GetParam().nearest);
    sim.DeleteDC(dc);
}

INSTANTIATE_TEST_SUITE_P(Depths, SimScreenCaps,
                         ::testing::Values(CapsCase{15, 16, 0x00080008}, CapsCase{16, 16, 0x00100810},
                                           CapsCase{24, 24, 0x00100810}, CapsCase{32, 32, 0x00100810},
                                           CapsCase{8, 8, 0x00000000}, CapsCase{4, 4, 0x00000000}),
                         [](const auto& info) { return "Screen" + std::to_string(info.param.bits); });

TEST(SimModes, AcceptsOnlyListedModesAndRepaintsOnASwitch) {
    SimDesktop sim({800, 600, 15});
    // The listed modes carry a depth of 15. A request for 24 bits is refused below and leaves the
    // mode as it was, while a request for 16 matches the 15-bit entry.
    sim.SetAcceptedModes({{800, 600, 15}, {640, 480, 15}});
    DEVMODEA mode;
    std::memset(&mode, 0, sizeof mode);
    mode.dmSize = 148;
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    mode.dmPelsWidth = 640;
    mode.dmPelsHeight = 480;
    mode.dmBitsPerPel = 24;
    EXPECT_EQ(sim.ChangeDisplaySettingsA(&mode, 0), DISP_CHANGE_BADMODE);
    EXPECT_EQ(sim.CurrentMode(), (ScreenMode{800, 600, 15}));
    mode.dmBitsPerPel = 16;  // the system's name for both 16-bit formats
    EXPECT_EQ(sim.ChangeDisplaySettingsA(&mode, 1), -4) << "only flags 0 are simulated";
    EXPECT_EQ(sim.ChangeDisplaySettingsA(&mode, 0), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(sim.CurrentMode(), (ScreenMode{640, 480, 15}));
    EXPECT_EQ(sim.ScreenSnapshot().size(), 640u * 480u);
    // The injected failure covers one call, so the same call succeeds when repeated.
    sim.FailNext(Op::ChangeDisplaySettingsA);
    EXPECT_EQ(sim.ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_FAILED);
    EXPECT_EQ(sim.ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL) << "null: the desktop's mode";
    EXPECT_EQ(sim.CurrentMode(), (ScreenMode{800, 600, 15}));
    // Refused and failed requests are recorded as well: bad mode, bad flags, the switch, the
    // injected failure and the return to the desktop's mode make five.
    EXPECT_EQ(sim.ModeChanges().size(), 5u);
}

// A 3 x 2 picture of 16-bit pixels: rows of 6 bytes stored at the DIB stride of 8, in a block
// of exactly 16 bytes whose padding holds junk.
struct OddDib {
    std::unique_ptr<uint8_t[]> block{new uint8_t[16]};
    OddDib() {
        // Junk of 0xFF exposes a wrong stride. A reader stepping 6 bytes instead of 8 would start
        // the second row in the padding and see 0xFFFF, white, where the stored pixel is 0x0000,
        // black.
        std::memset(block.get(), 0xFF, 16);
        const uint16_t rows[2][3] = {{0xF800, 0x07E0, 0x001F}, {0x0000, 0xFFFF, 0x8410}};
        for (int y = 0; y < 2; ++y) std::memcpy(block.get() + 8 * y, rows[y], 6);
    }
};

TEST(SimCopies, StretchDIBitsReadsRowsAtTheDibStrideInEitherOrder) {
    for (int height : {-2, 2}) {
        SimDesktop sim({3, 2, 32});
        OddDib dib;
        const BITMAPINFO info = Header(3, height, 16);
        HDC dc = sim.CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
        // The return value is the number of rows copied, 2 for either sign of the height.
        EXPECT_EQ(sim.StretchDIBits(dc, 0, 0, 3, 2, 0, 0, 3, 2, dib.block.get(), &info, DIB_RGB_COLORS, SRCCOPY), 2);
        const int top = height < 0 ? 0 : 1;  // a positive height stores the bottom row first
        EXPECT_EQ(sim.ScreenPixel(0, top), 0xFF0000u);
        EXPECT_EQ(sim.ScreenPixel(1, top), 0x00FF00u);
        EXPECT_EQ(sim.ScreenPixel(2, top), 0x0000FFu);
        EXPECT_EQ(sim.ScreenPixel(0, 1 - top), 0x000000u);
        EXPECT_EQ(sim.ScreenPixel(1, 1 - top), 0xFFFFFFu);
        // 0x8410 holds red 16, green 32 and blue 16 in 5-6-5 form. Widening repeats the top bits
        // below: 16 * 8 + 4 = 0x84 and 32 * 4 + 2 = 0x82. Filling with zeros would give 0x80
        // throughout.
        EXPECT_EQ(sim.ScreenPixel(2, 1 - top), 0x848284u);
        sim.DeleteDC(dc);
    }
}

TEST(SimCopies, CopiesClipToBothSurfaces) {
    SimDesktop sim({3, 3, 32});
    const std::vector<uint32_t> wallpaper = sim.ScreenSnapshot();
    std::vector<uint32_t> white(16, 0xFFFFFF);
    const BITMAPINFO info = Header(4, -4, 32);
    HDC dc = sim.CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    // At (2, 2) just one pixel of the 4 x 4 block fits the 3 x 3 screen, index 2 * 3 + 2 = 8. The
    // copy at (-3, -3) reaches only index 0. The third starts at source (3, 3), where one pixel is
    // left, and lands on index 0 again, so it must change nothing else.
    sim.StretchDIBits(dc, 2, 2, 4, 4, 0, 0, 4, 4, white.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    sim.StretchDIBits(dc, -3, -3, 4, 4, 0, 0, 4, 4, white.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    sim.StretchDIBits(dc, 0, 0, 4, 4, 3, 3, 4, 4, white.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    const std::vector<uint32_t> now = sim.ScreenSnapshot();
    for (int i = 0; i < 9; ++i) {
        const bool corner = i == 0 || i == 8;
        EXPECT_EQ(now[i], corner ? 0xFFFFFFu : wallpaper[i]) << i;
    }
    // A memory DC's bitmap is a surface of its own size, too.
    HDC mem = sim.CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    const BITMAPINFO one = Header(1, -1, 16);
    HBITMAP bmp = sim.CreateDIBSection(mem, &one, DIB_RGB_COLORS, &bits, nullptr, 0);
    HBITMAP old = sim.SelectObject(mem, bmp);
    // The bitmap is 1 x 1, so the 3 x 3 copy shrinks to the pixel at (0, 0), which the copies
    // above made white. A clipped copy still counts as a success.
    EXPECT_TRUE(sim.BitBlt(mem, 0, 0, 3, 3, dc, 0, 0, SRCCOPY));
    EXPECT_EQ(*static_cast<uint16_t*>(bits), 0xFFFF);
    // The order matters: the old bitmap goes back first, then the DC is deleted, then the bitmap.
    // Deleting either while the bitmap is still selected would be noted as a fault and break the
    // check below.
    sim.SelectObject(mem, old);
    sim.DeleteDC(mem);
    sim.DeleteObject(bmp);
    sim.DeleteDC(dc);
    EXPECT_TRUE(sim.Faults().empty());
}

TEST(SimCopies, PaletteDibsAreReadThroughTheirColourWords) {
    SimDesktop sim({3, 1, 32});
    BITMAPINFO info = Header(3, -1, 4);
    info.bmiColors[1] = 0x00123456;
    info.bmiColors[2] = 0x00ABCDEF;
    // The high half of a byte is the left pixel, so 0x12 gives 1 and then 2. Three pixels take 12
    // bits, and the row is padded to 4 bytes.
    const uint8_t pixels[4] = {0x12, 0x00, 0, 0};  // indices 1, 2, 0
    HDC dc = sim.CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    sim.StretchDIBits(dc, 0, 0, 3, 1, 0, 0, 3, 1, pixels, &info, DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(sim.ScreenPixel(0, 0), 0x123456u);
    EXPECT_EQ(sim.ScreenPixel(1, 0), 0xABCDEFu);
    EXPECT_EQ(sim.ScreenPixel(2, 0), 0u);
    sim.DeleteDC(dc);
}

TEST(SimCopies, FailuresComeAsInjected) {
    SimDesktop sim({4, 4, 16});
    HDC dc = sim.CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    // The count makes exactly two calls fail, and the third works. FailAlways below has no count
    // and lasts until StopFailing.
    sim.FailNext(Op::BitBlt, 2);
    std::vector<BOOL> results;
    for (int i = 0; i < 3; ++i) results.push_back(sim.BitBlt(dc, 0, 0, 4, 4, dc, 1, 1, SRCCOPY));
    EXPECT_EQ(results, (std::vector<BOOL>{FALSE, FALSE, TRUE}));
    sim.FailAlways(Op::CreateCompatibleDC);
    EXPECT_EQ(sim.CreateCompatibleDC(nullptr), nullptr);
    EXPECT_EQ(sim.CreateCompatibleDC(nullptr), nullptr);
    sim.StopFailing(Op::CreateCompatibleDC);
    HDC mem = sim.CreateCompatibleDC(nullptr);
    EXPECT_NE(mem, nullptr);
    sim.DeleteDC(mem);
    sim.DeleteDC(dc);
}

TEST(SimObjects, MisuseIsNoticedAndNothingIsFreedTwice) {
    SimDesktop sim;
    HDC mem = sim.CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    const BITMAPINFO info = Header(8, -8, 32);
    HBITMAP bmp = sim.CreateDIBSection(mem, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    sim.SelectObject(mem, bmp);
    EXPECT_EQ(sim.LiveBitmaps(), 1);
    EXPECT_FALSE(sim.DeleteObject(bmp)) << "a selected bitmap cannot be deleted";
    EXPECT_TRUE(sim.DeleteDC(mem));  // without selecting the old bitmap back
    // One fault for trying to delete the selected bitmap, one for deleting the DC with it still
    // selected. The second is noted although DeleteDC returns TRUE.
    EXPECT_EQ(sim.Faults().size(), 2u);
    // Works now because the DC that held the bitmap is gone.
    EXPECT_TRUE(sim.DeleteObject(bmp));
    EXPECT_FALSE(sim.DeleteObject(bmp));
    EXPECT_FALSE(sim.DeleteDC(mem));
    HDC dc = sim.CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    const BITMAPINFO small = Header(2, -2, 32);
    uint32_t four[4] = {};
    EXPECT_EQ(sim.StretchDIBits(dc, 0, 0, 4, 4, 0, 0, 2, 2, four, &small, DIB_RGB_COLORS, SRCCOPY), 0)
        << "scaling is not simulated";
    sim.DeleteDC(dc);
    // The two from before, the second delete of the bitmap, the second delete of the DC, and the
    // scaled copy.
    EXPECT_EQ(sim.Faults().size(), 5u);
    EXPECT_EQ(sim.LiveDCs(), 0);
    EXPECT_EQ(sim.LiveBitmaps(), 0);
}

}  // namespace
}  // namespace vt
