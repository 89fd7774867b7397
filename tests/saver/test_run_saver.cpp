// The saver run from end to end on the simulated desktop: the order of the mode switch, the
// screen copy and the window's moves; frames on the screen; the frame-rate text; what ends a
// run; buffer depths; failures; and that every way out frees everything and restores the mode.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/common/dib_format.h"
#include "platform/common/pixel_layout.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_pixels.h"
#include "saver/run_saver.h"
#include "support/message_texts.h"
#include "support/process_threads.h"
#include "support/saver_run_capture.h"

namespace vt {
namespace {

using sim::ScreenMode;

constexpr RECT kDialogRect{100, 120, 480, 350};
constexpr POINT kPointer{300, 200};

SaverSettings Resizing() {
    SaverSettings s = DEFAULT_SETTINGS;
    s.flags &= ~SETTINGS_DONT_RESIZE;
    return s;
}

SaverSettings NotResizing() {
    SaverSettings s = DEFAULT_SETTINGS;
    s.flags |= SETTINGS_DONT_RESIZE;
    return s;
}

// A desktop with the configuration dialog's window on it and the pointer at rest.
struct Desk {
    SimDesktop sim;
    HWND window;
    explicit Desk(ScreenMode desktop) : sim(desktop), window(sim.AddWindow("Velvet Tide", kDialogRect)) {
        sim.SetCursorPos(kPointer);
    }
    // The pointer is one pixel to the right when the `frames`th frame polls it.
    void EndAfterFrames(uint64_t frames) { sim.MovePointerAfterCalls(frames, {kPointer.x + 1, kPointer.y}); }
    void Run(const SaverSettings& settings, int32_t saverMode = 0) {
        test::DialogStandIn dialog{window, saverMode, settings};
        RunSaver(dialog);
    }
    size_t Frames() const { return sim.CallCount(Op::StretchDIBits); }

    // Nothing of the run is left: mode back, no DC or bitmap alive, no misuse noticed.
    void ExpectAllFreed(ScreenMode desktop) const {
        EXPECT_EQ(sim.CurrentMode(), desktop);
        EXPECT_EQ(sim.LiveDCs(), 0);
        EXPECT_EQ(sim.LiveBitmaps(), 0);
        for (const std::string& fault : sim.Faults()) ADD_FAILURE() << fault;
    }
};

// The colour of pixel (x, y) of the picture the last StretchDIBits read.
uint32_t FramePixel(const sim::DibSource& src, int x, int y) {
    const BITMAPINFOHEADER& h = src.info.bmiHeader;
    const uint8_t* row = static_cast<const uint8_t*>(src.bits) + y * DibStride(h.biWidth, h.biBitCount);
    if (h.biBitCount == 32) return reinterpret_cast<const uint32_t*>(row)[x] & 0x00FFFFFF;
    const uint16_t word = reinterpret_cast<const uint16_t*>(row)[x];
    return RgbOfPixel(h.biCompression == BI_BITFIELDS ? LAYOUT_565 : LAYOUT_555, word);
}

// The screen shows the last frame, unscaled and over the whole screen, in the screen's format.
void ExpectScreenShowsFrame(const SimDesktop& sim) {
    ASSERT_TRUE(sim.LastStretchSource().has_value());
    const sim::DibSource& src = *sim.LastStretchSource();
    const ScreenMode mode = sim.CurrentMode();
    ASSERT_EQ(src.info.bmiHeader.biWidth, mode.width);
    ASSERT_EQ(src.info.bmiHeader.biHeight, -mode.height) << "top row first";
    const PixelLayout screen = sim::ScreenLayout(mode.bits);
    int mismatches = 0, lit = 0;
    for (int y = 0; y < mode.height; ++y)
        for (int x = 0; x < mode.width; ++x) {
            const uint32_t want = RgbOfPixel(screen, PixelOfRgb(screen, FramePixel(src, x, y)));
            mismatches += sim.ScreenPixel(x, y) != want;
            lit += want != 0;
        }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(lit, 0) << "the renderer drew a picture";
}

TEST(RunSaver, SwitchedRunFromEndToEnd) {
    const ScreenMode desktop{1024, 768, 32};
    Desk d(desktop);
    d.EndAfterFrames(3);
    std::vector<uint32_t> atCopy;
    std::optional<bool> restoredBeforeModeBack;
    int framesChecked = 0;
    d.sim.OnCall(Op::SetWindowPos, [&] {
        if (atCopy.empty()) atCopy = d.sim.ScreenSnapshot();  // the desktop the copy was taken of
    });
    d.sim.OnCall(Op::GetCursorPos, [&] {
        if (d.sim.CursorPosCalls() == 0) return;  // the first position, before any frame
        ExpectScreenShowsFrame(d.sim);
        ++framesChecked;
    });
    d.sim.OnCall(Op::StretchDIBits, [&] {  // while frames run, the window covers the screen
        const RECT r = d.sim.WindowRect(d.window);
        EXPECT_EQ(r.left, -1000);
        EXPECT_EQ(r.top, -1000);
        EXPECT_EQ(r.right, 6000);
        EXPECT_EQ(r.bottom, 4000);
        EXPECT_TRUE(d.sim.IsTopmost(d.window));
    });
    d.sim.OnCall(Op::ChangeDisplaySettingsA, [&] {
        if (d.sim.ModeChanges().size() == 1) restoredBeforeModeBack = d.sim.ScreenSnapshot() == atCopy;
    });
    d.Run(Resizing());

    EXPECT_EQ(d.Frames(), 3u);
    EXPECT_EQ(framesChecked, 3);
    ASSERT_TRUE(restoredBeforeModeBack.has_value());
    EXPECT_TRUE(*restoredBeforeModeBack) << "the screen copy is put back pixel for pixel";
    EXPECT_EQ(atCopy.size(), 640u * 480u) << "the copy is taken after the switch";
    EXPECT_TRUE(d.sim.CursorHidden());
    EXPECT_TRUE(d.sim.MessageBoxes().empty());
    EXPECT_TRUE(d.sim.TextOuts().empty()) << "a short run shows no frame rate";

    // The order of events.
    const SimDesktop& s = d.sim;
    const size_t iSwitch = s.FirstCall(Op::ChangeDisplaySettingsA);
    const size_t iRect = s.FirstCall(Op::GetWindowRect);
    const size_t iCopy = s.FirstCall(Op::BitBlt);
    const size_t iCover = s.FirstCall(Op::SetWindowPos);
    const size_t iFirstFrame = s.FirstCall(Op::StretchDIBits);
    const size_t iPutBack = s.LastCall(Op::BitBlt);
    const size_t iUncover = s.FirstCall(Op::SetWindowPos, iCover + 1);
    const size_t iMoveBack = s.FirstCall(Op::SetWindowPos, iUncover + 1);
    const size_t iModeBack = s.LastCall(Op::ChangeDisplaySettingsA);
    EXPECT_LT(iSwitch, iRect);
    EXPECT_LT(iRect, iCopy);
    EXPECT_LT(iCopy, iCover) << "the copy is taken before the window covers the screen";
    EXPECT_LT(iCover, iFirstFrame);
    EXPECT_LT(s.LastCall(Op::StretchDIBits), iPutBack);
    EXPECT_LT(iPutBack, iUncover) << "the copy is drawn back before the window moves";
    EXPECT_LT(s.LastCall(Op::DeleteObject), iUncover) << "the buffers are freed before the window moves";
    EXPECT_LT(iUncover, iMoveBack);
    EXPECT_LT(iMoveBack, iModeBack);
    EXPECT_EQ(iModeBack, s.CallLog().size() - 1) << "the mode is restored last";
    const sim::CallRecord& firstFrame = s.CallLog()[iFirstFrame];  // dc, 8 coordinates, ...
    EXPECT_EQ(std::vector<intptr_t>(firstFrame.args.begin() + 1, firstFrame.args.begin() + 9),
              (std::vector<intptr_t>{0, 0, 640, 480, 0, 0, 640, 480}))
        << "unscaled, over the whole screen: " << firstFrame;
    EXPECT_EQ(s.CallCount(Op::SetWindowPos), 3u);

    EXPECT_EQ(s.ModeChanges().size(), 2u);
    d.ExpectAllFreed(desktop);
}

struct PlacementCase {
    const char* name;
    int32_t saverMode;
    RECT startRect;
    RECT finalRect;
    bool topmost;
    friend void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }
};

class RunSaverPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(RunSaverPlacement, WindowEndsInPlace) {
    const ScreenMode desktop{1024, 768, 32};
    Desk d(desktop);
    d.sim.SetWindowPos(d.window, HWND_NOTOPMOST, GetParam().startRect.left, GetParam().startRect.top,
                       GetParam().startRect.right - GetParam().startRect.left,
                       GetParam().startRect.bottom - GetParam().startRect.top, 0);
    d.EndAfterFrames(1);
    d.Run(Resizing(), GetParam().saverMode);
    const RECT r = d.sim.WindowRect(d.window);
    const RECT& want = GetParam().finalRect;
    EXPECT_EQ(r.left, want.left);
    EXPECT_EQ(r.top, want.top);
    EXPECT_EQ(r.right, want.right);
    EXPECT_EQ(r.bottom, want.bottom);
    EXPECT_EQ(d.sim.IsTopmost(d.window), GetParam().topmost);
    d.ExpectAllFreed(desktop);
}

INSTANTIATE_TEST_SUITE_P(Roles, RunSaverPlacement,
                         ::testing::Values(PlacementCase{"Test", 0, kDialogRect, kDialogRect, false},
                                           // The switch to 640x480 pushes this window back onto
                                           // the screen; the run returns it there, where it was
                                           // when the run read its rectangle.
                                           PlacementCase{"TestAfterASwitch", 0, {700, 600, 900, 700},
                                                         {440, 380, 640, 480}, false},
                                           PlacementCase{"Saver", 1, kDialogRect, {-100, -100, 5900, 4400}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The frame-rate text, with the clock scripted per frame: frame f ends at start + at(f).
struct RateCase {
    const char* name;
    std::function<DWORD(uint64_t f)> at;
    uint64_t frames;
    size_t texts;
    uint64_t firstTextFrame;
    const char* text;
    friend void PrintTo(const RateCase& c, std::ostream* os) { *os << c.name; }
};

class RunSaverFrameRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(RunSaverFrameRate, FigureInSixthSecond) {
    const RateCase& c = GetParam();
    const ScreenMode desktop{80, 60, 16};
    Desk d(desktop);
    // Start near the wrap of the 32-bit clock, so that elapsed time must be taken modulo 2^32.
    const DWORD start = 0xFFFFF000u;
    std::optional<uint64_t> startCall;
    d.sim.SetClock([&](uint64_t n) -> DWORD {
        if (d.sim.CursorPosCalls() == 0) return static_cast<DWORD>(n);  // the renderer's set-up
        if (!startCall) startCall = n;
        return start + c.at(n - *startCall);
    });
    d.EndAfterFrames(c.frames);
    d.Run(NotResizing());

    ASSERT_EQ(d.Frames(), c.frames);
    ASSERT_EQ(d.sim.TextOuts().size(), c.texts);
    for (const auto& t : d.sim.TextOuts()) {
        EXPECT_EQ(t.text, c.text);
        EXPECT_EQ(t.x, 10);
        EXPECT_EQ(t.y, 60 - 30);
        EXPECT_EQ(t.colour, 0x00FFFFFFu);
        EXPECT_EQ(t.bkMode, TRANSPARENT);
    }
    if (c.texts) {
        // Drawn after the blit of the first frame inside the second, before the next one.
        size_t blit = 0;
        for (uint64_t f = 0; f < c.firstTextFrame; ++f) blit = d.sim.FirstCall(Op::StretchDIBits, f ? blit + 1 : 0);
        const size_t text = d.sim.FirstCall(Op::TextOutA);
        EXPECT_LT(blit, text);
        EXPECT_LT(text, d.sim.FirstCall(Op::StretchDIBits, blit + 1));
    }
    d.ExpectAllFreed(desktop);
}

INSTANTIATE_TEST_SUITE_P(
    Clocks, RunSaverFrameRate,
    ::testing::Values(
        // The 300th frame ends 5001 ms in: 300 * 1000 / 5001 = 59.988; frames 300 to 359 end
        // inside the second and show that figure; the 360th ends at 6001.
        RateCase{"Frame300At5001", [](uint64_t f) { return static_cast<DWORD>(f * 5001 / 300); },
                 365, 60, 300, "59.99 FPS"},
        RateCase{"SlowFrames", [](uint64_t f) { return static_cast<DWORD>(f * 2600); }, 3, 1, 2,
                 "0.38 FPS"},
        RateCase{"FramesOf1500ms", [](uint64_t f) { return static_cast<DWORD>(f * 1500); }, 6, 0, 0,
                 ""},
        RateCase{"EndsBefore5001", [](uint64_t f) { return static_cast<DWORD>(f * 1000); }, 5, 0, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct ThreadsCase {
    const char* name;
    ScreenMode screen;
    int refreshHz;    // what the display says
    int64_t drawNs;   // how long every frame's drawing takes by the performance counter
    bool threaded;
    friend void PrintTo(const ThreadsCase& c, std::ostream* os) { *os << c.name; }
};

class RunSaverThreads : public ::testing::TestWithParam<ThreadsCase> {};

// The run draws on the worker threads only where its own frames, timed by the performance
// counter, take too long for the display's refresh.
TEST_P(RunSaverThreads, WhereOneCoreLags) {
    const ThreadsCase& c = GetParam();
    if (!test::WorkersCanBeSeen()) GTEST_SKIP() << "one usable core: no threads to see";
    const bool threaded = test::WorkersExpected(c.threaded);
    Desk d(c.screen);
    d.sim.SetRefreshRate(c.refreshHz);
    d.sim.SetPerformanceCounter([&](uint64_t n) { return static_cast<LONGLONG>(n) * c.drawNs; }, 1000000000);
    constexpr uint64_t FRAMES = 12;  // the choice is made after the seventh
    d.EndAfterFrames(FRAMES);
    int alone = 0, shared = 0;
    const int before = test::ThreadsOfThisProcess();
    d.sim.OnCall(Op::StretchDIBits, [&] { (test::ThreadsOfThisProcess() > before ? shared : alone) += 1; });
    d.Run(NotResizing());

    ASSERT_EQ(d.Frames(), FRAMES);
    if (threaded)
        EXPECT_GE(shared, 5) << "on the threads from the eighth frame at the latest";
    else
        EXPECT_EQ(shared, 0);
    d.ExpectAllFreed(c.screen);
}

INSTANTIATE_TEST_SUITE_P(
    Displays, RunSaverThreads,
    ::testing::Values(
        // Past 2560x1440 at 32 bits, which once went to the threads by its size alone.
        ThreadsCase{"LargeFastAt60", {2560, 1600, 32}, 60, 2800000, false},
        ThreadsCase{"SmallFastAt60", {640, 480, 32}, 60, 2000000, false},
        ThreadsCase{"SmallSlowAt60", {640, 480, 32}, 60, 8000000, true},
        ThreadsCase{"SmallAt240", {640, 480, 32}, 240, 2000000, true},
        ThreadsCase{"RefreshUnknown", {640, 480, 16}, 0, 2000000, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct EndingCase {
    const char* name;
    std::function<void(Desk&)> script;
    uint64_t frames;
    size_t messagesLeft;
    friend void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }
};

class RunSaverEnding : public ::testing::TestWithParam<EndingCase> {};

TEST_P(RunSaverEnding, EndsOnAKeyOrAMove) {
    const ScreenMode desktop{40, 30, 16};
    Desk d(desktop);
    GetParam().script(d);
    d.Run(NotResizing());
    EXPECT_EQ(d.Frames(), GetParam().frames);
    EXPECT_EQ(d.sim.PendingMessages(), GetParam().messagesLeft);
    d.ExpectAllFreed(desktop);
}

INSTANTIATE_TEST_SUITE_P(
    Events, RunSaverEnding,
    ::testing::Values(
        EndingCase{"KeyQueuedBefore", [](Desk& d) { d.sim.QueueKeyDown('A'); }, 1, 0},
        EndingCase{"KeyDuringTheRun", [](Desk& d) { d.sim.QueueKeyDown('A', 3); }, 4, 0},
        EndingCase{"PointerOnePixelRight", [](Desk& d) { d.EndAfterFrames(4); }, 4, 0},
        EndingCase{"PointerOnePixelDown",
                   [](Desk& d) { d.sim.MovePointerAfterCalls(3, {kPointer.x, kPointer.y + 1}); }, 3, 0},
        EndingCase{"SysKeyDoesNotEnd",
                   [](Desk& d) {
                       d.sim.QueueSysKeyDown('F');
                       d.EndAfterFrames(5);
                   },
                   5, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a mode switch the buffers take the desktop's size and a depth the renderer draws.
struct DepthCase {
    int screenBits;
    WORD bitCount;
    DWORD compression;
    friend void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.screenBits << " bits"; }
};

class RunSaverDepth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(RunSaverDepth, BufferFollowsTheScreen) {
    const ScreenMode desktop{33, 21, GetParam().screenBits};  // odd width: rows not whole words
    Desk d(desktop);
    const std::vector<uint32_t> before = d.sim.ScreenSnapshot();
    d.EndAfterFrames(2);
    d.Run(NotResizing());

    EXPECT_EQ(d.sim.CallCount(Op::ChangeDisplaySettingsA), 0u) << "don't resize: never asked";
    ASSERT_TRUE(d.sim.LastStretchSource().has_value());
    const BITMAPINFOHEADER& h = d.sim.LastStretchSource()->info.bmiHeader;
    EXPECT_EQ(h.biWidth, 33);
    EXPECT_EQ(h.biHeight, -21);
    EXPECT_EQ(h.biBitCount, GetParam().bitCount);
    EXPECT_EQ(h.biCompression, GetParam().compression);
    EXPECT_TRUE(d.sim.MessageBoxes().empty());

    // The screen copy is 16 bits deep: exact for screens of 16 bits or fewer, rounded to
    // 5-6-5 for deeper ones.
    std::vector<uint32_t> want = before;
    if (GetParam().screenBits > 16)
        for (uint32_t& p : want) p = RgbOfPixel(LAYOUT_565, PixelOfRgb(LAYOUT_565, p));
    EXPECT_TRUE(d.sim.ScreenSnapshot() == want) << "the desktop's picture is back";
    d.ExpectAllFreed(desktop);
}

INSTANTIATE_TEST_SUITE_P(Depths, RunSaverDepth,
                         ::testing::Values(DepthCase{24, 32, BI_RGB}, DepthCase{8, 16, BI_RGB},
                                           DepthCase{4, 4, BI_RGB}, DepthCase{15, 16, BI_RGB},
                                           DepthCase{16, 16, BI_BITFIELDS}, DepthCase{32, 32, BI_RGB}),
                         [](const auto& info) { return "Screen" + std::to_string(info.param.screenBits); });

TEST(RunSaver, RefusedModeRunsAtTheDesktopsSize) {
    const ScreenMode desktop{800, 600, 32};
    Desk d(desktop);
    d.sim.SetAcceptedModes({desktop});
    d.EndAfterFrames(1);
    d.Run(Resizing());
    ASSERT_EQ(d.sim.ModeChanges().size(), 1u) << "refused: nothing to switch back";
    EXPECT_EQ(d.sim.ModeChanges()[0].result, DISP_CHANGE_BADMODE);
    const BITMAPINFOHEADER& h = d.sim.LastStretchSource()->info.bmiHeader;
    EXPECT_EQ(h.biWidth, 800);
    EXPECT_EQ(h.biHeight, -600);
    EXPECT_EQ(h.biBitCount, 32);
    EXPECT_TRUE(d.sim.MessageBoxes().empty()) << "a refused mode is not reported";
    d.ExpectAllFreed(desktop);
}

TEST(RunSaver, FifteenBitModeGetsFifteenBitFrames) {
    const ScreenMode desktop{1024, 768, 15};
    Desk d(desktop);
    d.sim.SetAcceptedModes({desktop, {640, 480, 15}});
    d.EndAfterFrames(1);
    d.sim.OnCall(Op::GetCursorPos, [&] {
        if (d.sim.CursorPosCalls() > 0) ExpectScreenShowsFrame(d.sim);
    });
    d.Run(Resizing());
    const BITMAPINFOHEADER& h = d.sim.LastStretchSource()->info.bmiHeader;
    EXPECT_EQ(h.biCompression, BI_RGB) << "5-5-5";
    d.ExpectAllFreed(desktop);
}

TEST(RunSaver, FailingBlitIsReportedOncePerFrameAndTheRunGoesOn) {
    const ScreenMode desktop{40, 30, 16};
    Desk d(desktop);
    d.sim.FailAlways(Op::StretchDIBits);
    d.EndAfterFrames(4);
    d.Run(NotResizing());
    EXPECT_EQ(d.Frames(), 4u);
    ASSERT_EQ(test::FailureTexts(d.sim), std::vector<std::string>(4, "Could not blit"));
    size_t after = 0;
    for (int f = 0; f < 4; ++f) {  // each box follows its own frame's copy
        const size_t blit = d.sim.FirstCall(Op::StretchDIBits, after);
        const size_t box = d.sim.FirstCall(Op::MessageBoxA, blit);
        EXPECT_LT(box, d.sim.FirstCall(Op::GetCursorPos, blit));
        after = box + 1;
    }
    d.ExpectAllFreed(desktop);
}

// An exception thrown through the loop frees every object and restores the mode, but leaves
// the window where the run put it.
struct ThrowCase {
    const char* name;
    Op op;
    uint64_t onCall;  // throw on this call of op (1 = the first)
    friend void PrintTo(const ThrowCase& c, std::ostream* os) { *os << c.name; }
};

class RunSaverThrow : public ::testing::TestWithParam<ThrowCase> {};

TEST_P(RunSaverThrow, RestoresAndFrees) {
    const ScreenMode desktop{1024, 768, 32};
    Desk d(desktop);
    uint64_t calls = 0;
    d.sim.SetClock([](uint64_t n) { return static_cast<DWORD>(n * 2600); });  // text on frame 2
    d.sim.OnCall(GetParam().op, [&] {
        if (++calls == GetParam().onCall) throw std::runtime_error("thrown through the run");
    });
    d.EndAfterFrames(10);
    EXPECT_THROW(d.Run(Resizing()), std::runtime_error);
    EXPECT_EQ(d.sim.CallCount(Op::SetWindowPos), 1u) << "the window is neither moved nor lowered";
    EXPECT_EQ(d.sim.ModeChanges().size(), 2u);
    EXPECT_EQ(d.sim.LastCall(Op::ChangeDisplaySettingsA), d.sim.CallLog().size() - 1);
    d.ExpectAllFreed(desktop);
}

INSTANTIATE_TEST_SUITE_P(Throws, RunSaverThrow,
                         ::testing::Values(ThrowCase{"FromThePointerPoll", Op::GetCursorPos, 3},
                                           ThrowCase{"FromTheFrameRateText", Op::TextOutA, 1},
                                           ThrowCase{"FromTheBlit", Op::StretchDIBits, 1},
                                           ThrowCase{"FromTheKeyPoll", Op::PeekMessageA, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vt
