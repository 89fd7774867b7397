// Pacing of the puts to the screen, on a private Xvfb and a clock the test holds: what each
// put waits for, without waiting, for frames in ordinary memory (converted on the way) and in
// frame blocks (the way a run's frames go out, as they are). (The real clock is checked in
// test_x11_modes.cpp.)
#include <gtest/gtest.h>
// After GoogleTest: Xlib defines None and Status as macros.
#include <X11/Xlib.h>

#include "platform/x11/x11_display.h"

#include <vector>

#include "x11_test_support.h"

namespace vt {
namespace {

using namespace x11test;

// Moves only when slept on, or by the time a test says a frame takes.
class FakeClock : public PaceClock {
public:
    int64_t NowNs() override { return m_nNow; }
    void SleepUntilNs(int64_t deadline) override {
        ++sleeps;
        if (deadline > m_nNow) m_nNow = deadline;
    }
    void Work(int64_t ns) { m_nNow += ns; }
    int sleeps = 0;

private:
    int64_t m_nNow = 5'000'000'000;
};

class X11Pacing : public testing::Test {
protected:
    void SetUp() override {
        XvfbServer& server = ServerFor(16);
        if (!server.Running()) GTEST_SKIP() << "Xvfb is not available";
        m_pDisplay = XOpenDisplay(server.Name().c_str());
        ASSERT_NE(m_pDisplay, nullptr);
        m_pGdi = std::make_unique<X11Display>(m_pDisplay);
        m_pGdi->SetPaceClock(&m_clock);
        m_hScreen = m_pGdi->CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
        ASSERT_NE(m_hScreen, nullptr);
        m_period = RefreshPeriodNs(m_pGdi->RefreshRate());
    }
    void TearDown() override {
        if (m_pGdi && m_hScreen) m_pGdi->DeleteDC(m_hScreen);
        m_pGdi.reset();
        if (m_pDisplay) XCloseDisplay(m_pDisplay);
    }

    FakeClock m_clock;
    Display* m_pDisplay = nullptr;
    std::unique_ptr<X11Display> m_pGdi;
    HDC m_hScreen = nullptr;
    int64_t m_period = 0;
};

// Where the frame's pixels lie: the heap, or a frame block (AllocFrameBlock), from which a
// frame in the screen's layout goes out with no conversion.
enum class FrameSource { HEAP, FRAME_BLOCK };

class X11FramePacing : public X11Pacing, public testing::WithParamInterface<FrameSource> {
protected:
    void SetUp() override {
        X11Pacing::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        constexpr size_t BYTES = 16 * 8 * sizeof(uint16_t);
        if (GetParam() == FrameSource::HEAP) {
            m_heap.assign(16 * 8, 0xF800);
            m_pFrame = m_heap.data();
        } else {
            m_pBlock = static_cast<uint16_t*>(m_pGdi->AllocFrameBlock(BYTES));
            if (!m_pBlock) GTEST_SKIP() << "the server gives no frame blocks (no MIT-SHM)";
            for (size_t i = 0; i < 16 * 8; ++i) m_pBlock[i] = 0xF800;
            m_pFrame = m_pBlock;
        }
    }
    void TearDown() override {
        if (m_pBlock) m_pGdi->FreeFrameBlock(m_pBlock);
        X11Pacing::TearDown();
    }

    // `count` frames put the way the run loop puts them, each taking `work` to draw. A frame
    // block's frames must go out as they are, or the way under test is not the run's.
    void PutFrames(int count, int64_t work) {
        const BITMAPINFO info = Header(16, -8, 16);  // 5-6-5, the screen's own layout
        const int64_t directBefore = m_pGdi->DirectPuts();
        for (int i = 0; i < count; ++i) {
            m_clock.Work(work);
            ASSERT_EQ(m_pGdi->StretchDIBits(m_hScreen, 0, 0, 16, 8, 0, 0, 16, 8, m_pFrame, &info,
                                            DIB_RGB_COLORS, SRCCOPY), 8);
        }
        EXPECT_EQ(m_pGdi->DirectPuts() - directBefore, GetParam() == FrameSource::FRAME_BLOCK ? count : 0);
    }

private:
    std::vector<uint16_t> m_heap;
    uint16_t* m_pBlock = nullptr;
    const uint16_t* m_pFrame = nullptr;
};

INSTANTIATE_TEST_SUITE_P(In, X11FramePacing,
                         testing::Values(FrameSource::HEAP, FrameSource::FRAME_BLOCK),
                         [](const testing::TestParamInfo<FrameSource>& info) {
                             return info.param == FrameSource::HEAP ? "Heap" : "Block";
                         });

TEST_P(X11FramePacing, NPutsTakeNMinus1Periods) {
    for (int64_t work : {int64_t{0}, m_period / 2}) {
        m_pGdi->SetPacing(false);
        m_pGdi->SetPacing(true);  // a fresh rhythm for each round
        const int64_t start = m_clock.NowNs();
        const int sleepsBefore = m_clock.sleeps;
        constexpr int PUTS = 12;
        PutFrames(PUTS, work);
        EXPECT_GE(m_clock.NowNs() - start, (PUTS - 1) * m_period) << "work " << work;
        EXPECT_EQ(m_clock.sleeps - sleepsBefore, PUTS - 1) << "the first put waits for nothing";
    }
}

TEST_F(X11Pacing, AScreenCopyWaitsLikeAPut) {
    HDC dc = m_pGdi->CreateCompatibleDC(nullptr);
    const BITMAPINFO info = Header(16, -8, 16);
    void* bits = nullptr;
    HBITMAP bitmap = m_pGdi->CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HBITMAP stock = m_pGdi->SelectObject(dc, bitmap);
    const int64_t start = m_clock.NowNs();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m_pGdi->BitBlt(m_hScreen, 0, 0, 16, 8, dc, 0, 0, SRCCOPY), TRUE);
    EXPECT_GE(m_clock.NowNs() - start, 3 * m_period);
    m_pGdi->SelectObject(dc, stock);
    m_pGdi->DeleteObject(bitmap);
    m_pGdi->DeleteDC(dc);
}

TEST_P(X11FramePacing, NeverWaitsWhenOffOrWhenLate) {
    m_pGdi->SetPacing(false);
    PutFrames(5, 0);
    EXPECT_EQ(m_clock.sleeps, 0);
    m_pGdi->SetPacing(true);
    PutFrames(5, m_period);
    EXPECT_EQ(m_clock.sleeps, 0);
}

}  // namespace
}  // namespace vt
