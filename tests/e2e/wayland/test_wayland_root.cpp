// velvettide -root on a headless sway: the plasma over every output at its own pixel size,
// ended by any input or a quit signal with 0, and the outputs as they were afterwards; outputs
// that come, change mode, are scaled.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "hack_on_sway.h"
#include "plasma_checks.h"

namespace vt::e2e {
namespace {

namespace fs = std::filesystem;

// The outputs of different sizes the first tests run on.
const std::vector<SwaySession::OutputSize> kTwoOutputs = {{960, 540}, {640, 480}};

struct Ending {
    const char* name;
    std::function<bool(SwaySession&, Process&)> end;
};

class RootEnds : public ::testing::TestWithParam<Ending> {};

TEST_P(RootEnds, PlasmaOnEveryOutputThenAsBefore) {
    SwaySession sway({.outputs = kTwoOutputs});
    ASSERT_TRUE(sway.Ok()) << sway.Error();
    const std::vector<ScreenPicture> before = WallpaperPictures(sway, {"HEADLESS-1", "HEADLESS-2"});
    ASSERT_EQ(before.size(), 2u);

    TempHome home;
    const std::string errors = (home.Root() / "stderr").string();
    Process hack = StartHackOnSway(sway, home, {"-root"}, errors);
    ASSERT_TRUE(hack.Started());
    for (int i = 0; i < 2; ++i) {
        const std::string output = "HEADLESS-" + std::to_string(i + 1);
        const auto& size = kTwoOutputs[i];
        std::string problems;
        auto plasma = [&](const ScreenPicture& p) {
            problems = PlasmaProblems(p, size.width, size.height, before[i]);
            return problems.empty();
        };
        const std::optional<ScreenPicture> first = sway.WaitForCapture(output, plasma);
        ASSERT_TRUE(first) << output << ": " << problems;
        // Moving: a later picture is plasma too, and another one.
        const auto later = sway.WaitForCapture(output, [&](const ScreenPicture& p) {
            return plasma(p) && ShareOfEqualPixels(p, *first) < 0.5;
        });
        EXPECT_TRUE(later) << output << " does not move: " << problems;
    }

    ASSERT_TRUE(GetParam().end(sway, hack)) << "the input did not go out";
    EXPECT_EQ(hack.WaitExit(kExitTimeout), std::optional<int>(0));
    EXPECT_EQ(ReadText(errors), "");
    for (int i = 0; i < 2; ++i) {
        const std::string output = "HEADLESS-" + std::to_string(i + 1);
        EXPECT_TRUE(sway.WaitForCapture(output, [&](const ScreenPicture& p) { return p == before[i]; }))
            << output << " is not as before";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Wayland, RootEnds,
    ::testing::Values(Ending{"Key", [](SwaySession& s, Process&) { return s.PressPlainKey(); }},
                      Ending{"Button", [](SwaySession& s, Process&) { return s.Click(272); }},
                      Ending{"Motion", [](SwaySession& s, Process&) { return s.MovePointer(9, 4); }},
                      Ending{"Sigterm", [](SwaySession&, Process& p) { return p.Signal(SIGTERM), true; }},
                      Ending{"Sighup", [](SwaySession&, Process& p) { return p.Signal(SIGHUP), true; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WaylandRoot, OutputsThatComeAndChangeModeAreFollowed) {
    SwaySession sway({.outputs = {{800, 600}}});
    ASSERT_TRUE(sway.Ok()) << sway.Error();
    const std::vector<ScreenPicture> before = WallpaperPictures(sway, {"HEADLESS-1"});
    ASSERT_EQ(before.size(), 1u);

    TempHome home;
    const std::string errors = (home.Root() / "stderr").string();
    Process hack = StartHackOnSway(sway, home, {"-root"}, errors);
    ASSERT_EQ(WaitForPlasma(sway, "HEADLESS-1", 800, 600, before[0]), "");

    // An output that comes during the run gets its own surface at its own size.
    const std::optional<std::string> added = sway.CreateOutput(640, 480);
    ASSERT_TRUE(added);
    EXPECT_EQ(WaitForPlasma(sway, *added, 640, 480, ScreenPicture{}), "");
    // A new mode: the plasma at the new size, over all of it.
    ASSERT_TRUE(sway.SetMode("HEADLESS-1", 1024, 768));
    EXPECT_EQ(WaitForPlasma(sway, "HEADLESS-1", 1024, 768, ScreenPicture{}), "");
    // (An output that goes cannot be had here: sway 1.7's headless outputs on pixman refuse
    // `disable`, see sway_session.h, and it has no `unplug`.)

    ExpectEscapeEndsTheRun(sway, hack, errors);
}

TEST(WaylandRoot, AScaledOutputGetsItsRealPixels) {
    SwaySession sway({.outputs = {{1280, 720, 2}}});
    ASSERT_TRUE(sway.Ok()) << sway.Error();
    const std::optional<ScreenPicture> before = sway.Capture("HEADLESS-1");
    ASSERT_TRUE(before);
    TempHome home;
    Process hack = StartHackOnSway(sway, home, {"-root"}, (home.Root() / "stderr").string());
    ASSERT_EQ(WaitForPlasma(sway, "HEADLESS-1", 1280, 720, *before), "");
    // Drawn at the logical 640x360 and doubled by the compositor, each pixel would be a 2x2
    // block: every pair from an even column equal, far more than from an odd one. (Waited for:
    // a run started while sway still applies the scale sees the change, and draws anew.)
    std::string problems;
    EXPECT_TRUE(sway.WaitForCapture("HEADLESS-1", [&](const ScreenPicture& p) {
        const double even = ShareOfEqualNeighbours(p, false), odd = ShareOfEqualNeighbours(p, true);
        problems = "equal pairs from even columns " + std::to_string(even) + ", from odd ones " + std::to_string(odd);
        return PlasmaProblems(p, 1280, 720, *before).empty() && even < 0.95 && even - odd < 0.2;
    })) << problems;
    hack.Signal(SIGTERM);
    EXPECT_EQ(hack.WaitExit(kExitTimeout), std::optional<int>(0));
}

// -fps as on X: the frame rate written at the bottom left from the first second on (when it
// goes is the frame-rate text's own, tested without a compositor).
TEST(WaylandRoot, FpsShowsTheFrameRate) {
    SwaySession sway({.outputs = {{640, 480}}});
    ASSERT_TRUE(sway.Ok()) << sway.Error();
    TempHome home;
    Process hack = StartHackOnSway(sway, home, {"-root", "-fps"}, (home.Root() / "stderr").string());
    ASSERT_EQ(WaitForPlasma(sway, "HEADLESS-1", 640, 480, ScreenPicture{}), "");
    // The text is the band's whites that stay put while the plasma under them moves, there
    // from the first second's figure on. Counted in frames, not in time: a loaded machine
    // captures fewer of them, never more (that second is some 60 frames, the fifth 300).
    std::optional<ScreenPicture> previous;
    int framesWithout = 0;
    const bool seen = WaitUntil([&] {
        std::optional<ScreenPicture> picture = sway.Capture("HEADLESS-1");
        if (!picture) return false;
        const bool moved = previous && previous->raw != picture->raw;
        const bool text = moved && FrameRateBandWhites(*picture).size() >= kTextPixels &&
                          FrameRateBandWhites(*picture) == FrameRateBandWhites(*previous);
        framesWithout += moved && FrameRateBandWhites(*picture).size() < kTextPixels;
        previous = std::move(picture);
        return text;
    }, kScreenTimeout, milliseconds{5});
    ASSERT_TRUE(seen) << "no frame-rate text with -fps";
    EXPECT_LE(framesWithout, 150) << "with -fps the frame rate waited for the fifth second";
    hack.Signal(SIGTERM);
    EXPECT_EQ(hack.WaitExit(kExitTimeout), std::optional<int>(0));
}

}  // namespace
}  // namespace vt::e2e
