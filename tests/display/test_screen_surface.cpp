// ScreenSurface: opening on the screen with the true depth, and the three copies with their
// failure messages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/frame_buffer.h"
#include "display/screen_surface.h"
#include "platform/sim/sim_desktop.h"
#include "support/message_texts.h"

namespace vt {
namespace {

using sim::ScreenMode;

using test::FailureTexts;

// One row pairs the depth the simulated desktop is given with the depth OpenDisplay must then
// report in m_nBits. GoogleTest finds PrintTo by argument-dependent lookup and uses it to name the
// row in failure output, which would otherwise be a dump of the struct's bytes.
struct DepthCase {
    int screenBits;
    int32_t measured;
    friend void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.screenBits << " bits"; }
};

class ScreenSurfaceDepth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(ScreenSurfaceDepth, MeasuresTheTrueDepth) {
    SimDesktop sim({320, 200, GetParam().screenBits});
    ScreenSurface surface(0, 0, 0, 0);
    surface.OpenDisplay();
    EXPECT_EQ(surface.m_nBits, GetParam().measured);
    EXPECT_EQ(sim.CallCount(Op::GetNearestColor), 1u) << "asked at every depth";
    // FirstCall gives a position in the call log. A COLORREF is laid out as 0x00BBGGRR, so the
    // colour asked about has red 0x10, green 0x08 and blue 0x10.
    EXPECT_EQ(sim.CallLog()[sim.FirstCall(Op::GetNearestColor)].Arg(1), 0x00100810);  // dc, colour
}

// The generator names the tests Screen15, Screen16 and so on. GoogleTest needs unique names, so
// two rows with the same screenBits would clash.
INSTANTIATE_TEST_SUITE_P(Depths, ScreenSurfaceDepth,
                         ::testing::Values(DepthCase{15, 15}, DepthCase{16, 16}, DepthCase{24, 24},
                                           DepthCase{32, 32}, DepthCase{8, 8}, DepthCase{4, 4}),
                         [](const auto& info) { return "Screen" + std::to_string(info.param.screenBits); });

TEST(ScreenSurface, ConstructionHoldsTheRectangleAndNoDC) {
    SimDesktop sim;
    {
        // Four different values, so that two members swapped in the constructor would show. The
        // inner block ends the surface before the calls are counted, which puts its destructor
        // under test too.
        ScreenSurface surface(5, 6, 7, 8);
        EXPECT_EQ(surface.m_nX, 5);
        EXPECT_EQ(surface.m_nY, 6);
        EXPECT_EQ(surface.m_nWidth, 7);
        EXPECT_EQ(surface.m_nHeight, 8);
        EXPECT_EQ(surface.m_bOwnsDC, 0);
        EXPECT_EQ(surface.m_nBits, 0);
        EXPECT_EQ(surface.m_hScreenDC, nullptr);
        EXPECT_EQ(surface.m_hSrcDC, nullptr);
        EXPECT_EQ(surface.m_pSource, nullptr);
    }
    EXPECT_EQ(sim.CallCount(Op::DeleteDC), 0u) << "a surface never opened deletes nothing";
    EXPECT_TRUE(sim.CallLog().empty());
}

TEST(ScreenSurface, OpenDisplayTakesTheSizeAndReopens) {
    SimDesktop sim({800, 600, 32});
    {
        ScreenSurface surface(5, 6, 7, 8);
        surface.OpenDisplay();
        EXPECT_EQ(surface.m_nX, 0);
        EXPECT_EQ(surface.m_nY, 0);
        EXPECT_EQ(surface.m_nWidth, 800);
        EXPECT_EQ(surface.m_nHeight, 600);
        EXPECT_EQ(surface.m_bOwnsDC, 1);
        // The second open runs on a surface that already owns a DC. Two DCs have then been made
        // and one deleted, which leaves one alive until the destructor takes it at the end of the
        // block.
        surface.OpenDisplay();
        EXPECT_EQ(sim.CallCount(Op::DeleteDC), 1u) << "the old DC goes before the new one is made";
        EXPECT_EQ(sim.LiveDCs(), 1);
    }
    EXPECT_EQ(sim.LiveDCs(), 0);
    EXPECT_TRUE(sim.Faults().empty());
}

TEST(ScreenSurface, BlitCopiesTheMemoryBufferUnscaled) {
    SimDesktop sim({6, 4, 32});
    FrameBuffer frame(6, 4, 32, 1);
    auto* pixels = reinterpret_cast<uint32_t*>(frame.m_pBits);
    // Every pixel gets its own value, from 0x00010203 at the first to 0x00183048 at the last (24
    // times the step), so a shifted, mirrored or upside-down copy cannot pass. At 32 bits a row
    // has no padding, which is why y * 6 + x finds the pixel.
    for (int i = 0; i < 24; ++i) pixels[i] = 0x00010203u * static_cast<uint32_t>(i + 1);
    ScreenSurface display(0, 0, 0, 0);
    display.OpenDisplay();
    display.SetSource(&frame);
    display.Blit();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(sim.ScreenPixel(x, y), pixels[y * 6 + x]) << x << "," << y;
    EXPECT_EQ(sim.CallCount(Op::BitBlt), 0u);
    EXPECT_TRUE(sim.MessageBoxes().empty());
}

TEST(ScreenSurface, SetSourceClearsTheSourceDC) {
    SimDesktop sim({8, 8, 16});
    // The last constructor argument decides how a buffer can be copied. With 0 it makes a DIB
    // section and has an m_hMemDC for BitBlt, and with 1 its pixels reach the screen through
    // StretchDIBits.
    FrameBuffer copy(8, 8, 16, 0);
    FrameBuffer frame(8, 8, 16, 1);
    ScreenSurface display(0, 0, 0, 0);
    display.OpenDisplay();
    // Set by hand so that a source DC is in place when SetSource runs. If SetSource left it there,
    // Blit would take the BitBlt route and copy from the old buffer.
    display.m_hSrcDC = copy.m_hMemDC;
    display.SetSource(&frame);
    EXPECT_EQ(display.m_hSrcDC, nullptr);
    EXPECT_EQ(display.m_pSource, &frame);
    display.Blit();
    EXPECT_EQ(sim.CallCount(Op::StretchDIBits), 1u);
    EXPECT_EQ(sim.CallCount(Op::BitBlt), 0u);
}

TEST(ScreenSurface, BlitBackWithoutSourceDCSaysSoAndCopiesNothing) {
    SimDesktop sim;
    ScreenSurface surface(0, 0, 0, 0);
    surface.OpenDisplay();
    surface.BlitBack();
    EXPECT_EQ(FailureTexts(sim), std::vector<std::string>{"Could not blit back"});
    EXPECT_EQ(sim.CallCount(Op::BitBlt), 0u);
}

TEST(ScreenSurface, BlitBackCopiesIntoTheSourceAtItsOffset) {
    SimDesktop sim({4, 3, 16});
    FrameBuffer copy(6, 5, 16, 0);
    ScreenSurface grab(0, 0, 0, 0);
    grab.OpenDisplay();
    grab.m_hSrcDC = copy.m_hMemDC;
    // The 4 x 3 screen lands in columns 2 to 5 and rows 1 to 3 of the 6 x 5 buffer, so it fits
    // with a margin at the left, the top and the bottom.
    grab.m_nSrcX = 2;
    grab.m_nSrcY = 1;
    grab.BlitBack();
    const auto* words = reinterpret_cast<const uint16_t*>(copy.m_pBits);
    // DibStride counts bytes and the pixels are 16-bit words, hence the half. With 6 words to a
    // row, screen pixel (0,0) is expected at word 1 * 6 + 2 = 8.
    const int stride = copy.DibStride() / 2;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(words[(y + 1) * stride + x + 2], sim.ScreenRaw(x, y)) << x << "," << y;
    EXPECT_EQ(words[0], 0) << "outside the copied rectangle nothing changes";
    EXPECT_TRUE(sim.MessageBoxes().empty());
}

// The screen copy goes back whole, the way the run restores the screen: a surface over the
// whole screen copies its width and its height. Portrait and one-pixel screens tell the two
// apart (on a landscape screen, a copy as high as the screen is wide still covers it all).
TEST(ScreenSurface, TheScreenCopyComesBackWholeInEveryShape) {
    struct Shape {
        int width, height;
    };
    for (const Shape shape : {Shape{12, 9}, Shape{9, 12}, Shape{1, 7}, Shape{7, 1}}) {
        SCOPED_TRACE(testing::Message() << shape.width << "x" << shape.height);
        SimDesktop sim({shape.width, shape.height, 16});
        const std::vector<uint32_t> desktop = sim.ScreenSnapshot();
        FrameBuffer copy(shape.width, shape.height, 16, 0);
        FrameBuffer black(shape.width, shape.height, 16, 1);
        {
            // BlitBack fills the copy from the screen here, and Blit later sends the same copy the
            // other way. The block closes this surface, and its DC with it, before the next one
            // opens.
            ScreenSurface grab(0, 0, 0, 0);
            grab.OpenDisplay();
            grab.SetSourceDC(copy);
            grab.BlitBack();
        }
        ScreenSurface display(0, 0, 0, 0);
        display.OpenDisplay();
        display.SetSource(&black);
        display.Blit();
        // The desktop must really be gone before the restore, or the last comparison would pass
        // even if the restoring Blit did nothing.
        EXPECT_EQ(sim.ScreenSnapshot(), std::vector<uint32_t>(desktop.size(), 0)) << "the frame covers the screen";
        {
            ScreenSurface restore(0, 0, 0, 0);
            restore.OpenDisplay();
            restore.SetSourceDC(copy);
            restore.Blit();
        }
        EXPECT_EQ(sim.ScreenSnapshot(), desktop) << "every row of the desktop is back";
        EXPECT_TRUE(sim.MessageBoxes().empty());
    }
}

// Each copy that the system refuses shows its own message once, and the work goes on.
struct FailureCase {
    const char* name;
    Op failing;  // the sim operation made to fail
    // Picks the route: false leaves the memory buffer as the source (StretchDIBits), true adds a
    // source DC (BitBlt). A row with back set needs true, because BlitBack without a source DC
    // gives its message before it reaches BitBlt.
    bool useSourceDC;
    bool back;
    const char* message;
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class ScreenSurfaceFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ScreenSurfaceFailure, ShowsTheMessage) {
    const FailureCase& c = GetParam();
    SimDesktop sim({16, 16, 16});
    FrameBuffer copy(16, 16, 16, 0);
    FrameBuffer frame(16, 16, 16, 1);
    ScreenSurface surface(0, 0, 0, 0);
    surface.OpenDisplay();
    surface.SetSource(&frame);
    // This has to follow SetSource, which clears the source DC.
    if (c.useSourceDC) surface.m_hSrcDC = copy.m_hMemDC;
    // Armed last, after the buffers and the surface are set up, so the refusal falls on the copy
    // under test.
    sim.FailNext(c.failing);
    c.back ? surface.BlitBack() : surface.Blit();
    EXPECT_EQ(FailureTexts(sim), std::vector<std::string>{c.message});
}

INSTANTIATE_TEST_SUITE_P(
    Copies, ScreenSurfaceFailure,
    ::testing::Values(FailureCase{"StretchDIBits", Op::StretchDIBits, false, false, "Could not blit"},
                      FailureCase{"BitBltToScreen", Op::BitBlt, true, false, "Could not blit"},
                      FailureCase{"BitBltBack", Op::BitBlt, true, true, "Could not blit back"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScreenSurface, EmptyBlitShowsTheMessageAndCallsNothing) {
    SimDesktop sim;
    ScreenSurface surface(0, 0, 0, 0);
    surface.OpenDisplay();
    surface.Blit();
    // Makes the next buffer's constructor fail, which adds "Could not create bitmap" between the
    // two blit messages. The first Blit has no source at all, the second has a source without a
    // bitmap, and both must stop before any copy call.
    sim.FailNext(Op::CreateDIBSection);
    FrameBuffer failed(8, 8, 16, 0);
    surface.SetSource(&failed);
    surface.Blit();
    EXPECT_EQ(sim.CallCount(Op::StretchDIBits), 0u);
    EXPECT_EQ(sim.CallCount(Op::BitBlt), 0u);
    EXPECT_EQ(FailureTexts(sim),
              (std::vector<std::string>{"Could not blit", "Could not create bitmap", "Could not blit"}));
}

TEST(ScreenSurface, WithoutADisplayDCNothingIsAskedOfTheMissingDC) {
    SimDesktop sim({64, 48, 16});
    FrameBuffer copy(64, 48, 16, 0);
    FrameBuffer frame(64, 48, 16, 1);
    {
        ScreenSurface surface(3, 4, 5, 6);
        sim.FailNext(Op::CreateDCA);
        surface.OpenDisplay();
        EXPECT_EQ(surface.m_bOwnsDC, 0);
        // A failed open does not keep the constructor's 5 x 6 size: width, height and depth all
        // read 0.
        EXPECT_EQ(surface.m_nWidth, 0);
        EXPECT_EQ(surface.m_nHeight, 0);
        EXPECT_EQ(surface.m_nBits, 0);
        surface.SetSource(&frame);
        surface.Blit();
        // Now both kinds of source are present, so the two messages that follow can only come from
        // the missing display DC.
        surface.m_hSrcDC = copy.m_hMemDC;
        surface.Blit();
        surface.BlitBack();
    }
    EXPECT_EQ(FailureTexts(sim),
              (std::vector<std::string>{"Could not blit", "Could not blit", "Could not blit back"}));
    // The surface has been destroyed by now while both buffers are still alive, so a DeleteDC
    // counted here would be the surface releasing a DC it never had.
    for (Op op : {Op::GetDeviceCaps, Op::GetNearestColor, Op::StretchDIBits, Op::BitBlt, Op::DeleteDC})
        EXPECT_EQ(sim.CallCount(op), 0u) << op;
    EXPECT_TRUE(sim.Faults().empty());
}

// Widths whose rows are not a multiple of four bytes: every copy stays inside both the
// screen and the buffer (the sim allocates both to the byte; the address sanitizer watches).
TEST(ScreenSurface, OddWidthsAndMismatchedSizesStayInBounds) {
    for (int bits : {15, 16, 24, 32, 8}) {
        for (int width : {1, 3, 33}) {
            SimDesktop sim({width, 5, bits});
            for (int depth : {15, 16, 32}) {
                FrameBuffer frame(width, 5, depth, 1);
                // Fills the row padding as well as the pixels. A 16-bit row of 33 pixels uses 66
                // bytes but takes 68 in a DIB, whose rows are rounded up to four bytes.
                std::memset(frame.m_pBits, 0xA5, static_cast<size_t>(frame.DibStride()) * 5);
                FrameBuffer copy(width, 5, 16, 0);
                ScreenSurface display(0, 0, 0, 0);
                display.OpenDisplay();
                display.SetSource(&frame);
                display.Blit();
                display.m_hSrcDC = copy.m_hMemDC;
                display.BlitBack();
                display.Blit();
                // A surface bigger than its source, and one placed past the edges.
                FrameBuffer small(1, 1, depth, 1);
                // SetSource also drops the source DC set above, so these last copies use the
                // memory buffer again, now with a single pixel behind a surface of the full screen
                // size.
                display.SetSource(&small);
                display.Blit();
                // Five rows starting at row 3 leave rows 3 and 4 on the screen. From column -2 a
                // surface 3 wide keeps one visible column, and one 1 wide has none, yet even that
                // copy must show no message.
                display.m_nX = -2;
                display.m_nY = 3;
                display.Blit();
            }
            EXPECT_TRUE(sim.MessageBoxes().empty()) << bits << " bits, width " << width;
            // Checked after the depth loop, when its buffers and surfaces are gone, so faults made
            // while releasing them count as well.
            EXPECT_TRUE(sim.Faults().empty());
        }
    }
}

}  // namespace
}  // namespace vt
