// FrameBuffer: the header and record for each depth, the two variants, and what survives each
// failure of the DIB-section variant.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/frame_buffer.h"
#include "platform/sim/sim_desktop.h"
#include "support/message_texts.h"

namespace vt {
namespace {

using test::FailureTexts;

// One depth and width with the header and record they must give. The masks are the first three
// colour entries, which BI_BITFIELDS reads as the red, green and blue masks; the BI_RGB rows leave
// them zero.
struct LayoutCase {
    int32_t depth, width;
    WORD bitCount;
    DWORD compression;
    DWORD masks[3];
    // The pitch is the row's bytes with bit 0 cleared, which can be less than the stride of a DIB
    // row, a multiple of four.
    int32_t bytesPerPixel, pitch;
    friend void PrintTo(const LayoutCase& c, std::ostream* os) { *os << "depth " << c.depth << ", width " << c.width; }
};

class FrameBufferLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(FrameBufferLayout, HeaderAndRecord) {
    const LayoutCase& c = GetParam();
    // Memory variant first, then the DIB section: both must describe the picture identically, so
    // one set of expectations serves both.
    for (int32_t inMemory : {1, 0}) {
        SimDesktop sim;
        FrameBuffer buffer(c.width, 480, c.depth, inMemory);
        const BITMAPINFOHEADER& h = buffer.m_bmi.bmiHeader;
        EXPECT_EQ(h.biSize, 40u);
        EXPECT_EQ(h.biWidth, c.width);
        EXPECT_EQ(h.biHeight, -480) << "top row first";
        EXPECT_EQ(h.biPlanes, 1);
        EXPECT_EQ(h.biBitCount, c.bitCount);
        EXPECT_EQ(h.biCompression, c.compression);
        EXPECT_EQ(h.biSizeImage, 0u);
        EXPECT_EQ(h.biClrUsed, 0u);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(buffer.m_bmi.bmiColors[i], c.masks[i]) << i;
        for (int i = 3; i < 256; ++i) ASSERT_EQ(buffer.m_bmi.bmiColors[i], 0u) << i;
        EXPECT_EQ(buffer.m_nDepth, c.depth);
        EXPECT_EQ(buffer.m_nWidth, c.width);
        EXPECT_EQ(buffer.m_nHeight, 480);
        EXPECT_EQ(buffer.m_nBytesPerPixel, c.bytesPerPixel);
        EXPECT_EQ(buffer.m_nPitch, c.pitch);
        // Fatal on purpose, since the memset below writes through this pointer. At width 33 and
        // depth 24 it fills 100 bytes a row (99 rounded up to four) although the pitch is 98, so a
        // block sized by the pitch would be too small.
        ASSERT_NE(buffer.m_pBits, nullptr);
        // The whole picture at the stride a DIB reader uses can be written.
        std::memset(buffer.m_pBits, 0x5A, static_cast<size_t>(buffer.DibStride()) * 480);
    }
}

// Depths 15 and 16 both store 16 bits per pixel: BI_RGB means 5-5-5 there, so only 5-6-5 needs
// masks. Width 33 makes the row bytes differ from a multiple of four at depths 16 and 24.
INSTANTIATE_TEST_SUITE_P(
    Depths, FrameBufferLayout,
    ::testing::Values(LayoutCase{15, 640, 16, BI_RGB, {0, 0, 0}, 2, 1280},
                      LayoutCase{16, 640, 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, 2, 1280},
                      LayoutCase{32, 640, 32, BI_RGB, {0, 0, 0}, 4, 2560},
                      LayoutCase{24, 640, 24, BI_RGB, {0, 0, 0}, 3, 1920},
                      LayoutCase{24, 33, 24, BI_RGB, {0, 0, 0}, 3, 98},  // 99 with bit 0 cleared
                      LayoutCase{16, 33, 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, 2, 66},
                      LayoutCase{32, 33, 32, BI_RGB, {0, 0, 0}, 4, 132}),
    [](const auto& info) {
        // Depths 16, 24 and 32 occur twice, so the width is needed to keep the test names unique.
        return "Depth" + std::to_string(info.param.depth) + "Width" + std::to_string(info.param.width);
    });

TEST(FrameBuffer, MemoryVariantMakesNoSystemObject) {
    SimDesktop sim;
    { FrameBuffer buffer(640, 480, 16, 1); }
    // The buffer is already destroyed here, so the empty log covers its release as well as its
    // creation.
    EXPECT_TRUE(sim.CallLog().empty());
}

// Over memory someone else owns (a compositor's buffer): the 32-bit record of the memory
// variant, the pixels where they were given, no system object, and the memory left alone at
// the end (a free of it would be a fault the sanitizers report).
TEST(FrameBuffer, OverGivenMemoryFreesNothing) {
    SimDesktop sim;
    std::vector<uint32_t> pixels(33 * 7, 0x00ABCDEF);
    {
        FrameBuffer buffer(33, 7, pixels.data());
        // A buffer of the ordinary memory variant at depth 32 supplies the expected header and
        // colour table, compared byte for byte.
        const FrameBuffer reference(33, 7, 32, 1);
        EXPECT_EQ(std::memcmp(&buffer.m_bmi, &reference.m_bmi, sizeof buffer.m_bmi), 0);
        EXPECT_EQ(buffer.m_nDepth, 32);
        EXPECT_EQ(buffer.m_nWidth, 33);
        EXPECT_EQ(buffer.m_nHeight, 7);
        EXPECT_EQ(buffer.m_nBytesPerPixel, 4);
        // 33 pixels of 4 bytes each.
        EXPECT_EQ(buffer.m_nPitch, 132);
        EXPECT_EQ(buffer.m_pBits, reinterpret_cast<uint8_t*>(pixels.data()));
    }
    EXPECT_TRUE(sim.CallLog().empty());
    // The value given before construction is still there after destruction, so the constructor
    // does not clear borrowed pixels as the memory variant clears its own.
    EXPECT_EQ(pixels[0], 0x00ABCDEFu);
}

// Follows the DIB-section variant through its whole life: while the buffer lives there is one DC
// with one bitmap selected into it, and after the block both are gone, released in the order the
// call log shows.
TEST(FrameBuffer, DibSectionIsSelectedIntoItsOwnDCAndFreedInOrder) {
    SimDesktop sim;
    {
        FrameBuffer buffer(640, 480, 16, 0);
        EXPECT_NE(buffer.m_hMemDC, nullptr);
        EXPECT_NE(buffer.m_hBitmap, nullptr);
        // The bitmap the DC held before; it has to be kept so that it can be selected back before
        // the DC is deleted.
        EXPECT_NE(buffer.m_hOldBitmap, nullptr);
        EXPECT_EQ(sim.LiveDCs(), 1);
        EXPECT_EQ(sim.LiveBitmaps(), 1);
        EXPECT_EQ(sim.CallLog()[sim.FirstCall(Op::CreateCompatibleDC)].Arg(0), 0) << "compatible with the screen";
    }
    EXPECT_EQ(sim.LiveDCs(), 0);
    EXPECT_EQ(sim.LiveBitmaps(), 0);
    // The streamed text is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(sim.Faults().empty()) << sim.Faults().front();
    // The last SelectObject is the one that puts the old bitmap back. Windows does not delete a
    // bitmap that is still selected into a DC, so the DIB section must be released from it before
    // DeleteObject.
    EXPECT_LT(sim.LastCall(Op::SelectObject), sim.FirstCall(Op::DeleteDC)) << "old bitmap back first";
    EXPECT_LT(sim.FirstCall(Op::DeleteDC), sim.FirstCall(Op::DeleteObject));
    EXPECT_TRUE(sim.MessageBoxes().empty());
}

// Which calls fail, the messages expected in order, and which handles the buffer still holds
// afterwards.
struct DibFailureCase {
    const char* name;
    std::vector<Op> failing;
    std::vector<std::string> messages;
    bool hasDC, hasBitmap;
    friend void PrintTo(const DibFailureCase& c, std::ostream* os) { *os << c.name; }
};

class FrameBufferDibFailure : public ::testing::TestWithParam<DibFailureCase> {};

TEST_P(FrameBufferDibFailure, ReportsAndFrees) {
    const DibFailureCase& c = GetParam();
    SimDesktop sim;
    // Armed before the constructor, which makes these calls.
    for (Op op : c.failing) sim.FailNext(op);
    {
        FrameBuffer buffer(64, 48, 16, 0);
        EXPECT_EQ(FailureTexts(sim), c.messages);
        EXPECT_EQ(buffer.m_hMemDC != nullptr, c.hasDC);
        EXPECT_EQ(buffer.m_hBitmap != nullptr, c.hasBitmap);
        // The pixels come from CreateDIBSection, so they depend on the bitmap and not on the DC:
        // in the NoDC row they are present.
        EXPECT_EQ(buffer.m_pBits != nullptr, c.hasBitmap);
        // Selecting takes both a DC and a bitmap, and each row lacks at least one of them.
        EXPECT_EQ(buffer.m_hOldBitmap, nullptr) << "nothing was selected";
        EXPECT_EQ(sim.CallCount(Op::CreateDIBSection), 1u) << "asked for even without a DC";
    }
    // Matters for the NoBitmap row, where the DC was created but never had the bitmap selected;
    // cleanup must not hinge on m_hOldBitmap being set.
    EXPECT_EQ(sim.LiveDCs(), 0) << "a memory DC is still deleted";
    EXPECT_EQ(sim.LiveBitmaps(), 0);
    EXPECT_TRUE(sim.Faults().empty()) << sim.Faults().front();
}

// The Neither row shows that the first failure does not end construction: both messages appear,
// the DC's before the bitmap's.
INSTANTIATE_TEST_SUITE_P(
    Failures, FrameBufferDibFailure,
    ::testing::Values(
        DibFailureCase{"NoDC", {Op::CreateCompatibleDC}, {"Could not create device context"}, false, true},
        DibFailureCase{"NoBitmap", {Op::CreateDIBSection}, {"Could not create bitmap"}, true, false},
        DibFailureCase{"Neither",
                       {Op::CreateCompatibleDC, Op::CreateDIBSection},
                       {"Could not create device context", "Could not create bitmap"},
                       false,
                       false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vt
