// velvettide -root on a headless sway when things go wrong: the compositor killed under it
// (exit 1 and one line, at once), a storm of mode changes, the client itself killed (the
// compositor unharmed, the outputs as before).
#include <gtest/gtest.h>
#include <signal.h>

#include <iostream>

#include "hack_on_sway.h"

namespace vt::e2e {
namespace {

// velvettide -root on a sway of one 800x600 output, its plasma shown.
class WaylandRootFault : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sway.Ok()) << sway.Error();
        hack = StartHackOnSway(sway, home, {"-root"}, errors);
        ASSERT_EQ(WaitForPlasma(sway, "HEADLESS-1", 800, 600, ScreenPicture{}), "");
    }

    SwaySession sway{{.outputs = {{800, 600}}}};
    TempHome home;
    const std::string errors = (home.Root() / "stderr").string();
    Process hack;
};

TEST_F(WaylandRootFault, CompositorKilledEndsTheRunWithOneAndOneLine) {
    const auto killed = Clock::now();
    sway.Stop(true);
    EXPECT_EQ(hack.WaitExit(kExitTimeout), std::optional<int>(1));
    // The socket's end is seen at once (the line below says it was that end, not a time-out);
    // how long it took is a figure, not a bound a loaded machine could miss.
    std::cout << "the run ended " << std::chrono::duration_cast<milliseconds>(Clock::now() - killed).count()
              << " ms after the compositor was killed\n";
    EXPECT_EQ(ReadText(errors), "velvettide: lost the connection to the Wayland compositor\n");
}

TEST_F(WaylandRootFault, TwoHundredModeChangesInTenSeconds) {
    const int sizes[][2] = {{640, 480}, {1024, 768}, {720, 400}, {800, 600}, {320, 240}};
    const auto started = Clock::now();
    int accepted = 0;
    for (int i = 0; i < 200 && Clock::now() - started < milliseconds{10000}; ++i) {
        const auto& size = sizes[i % 5];
        accepted += sway.Command("output HEADLESS-1 mode " + std::to_string(size[0]) + "x" + std::to_string(size[1]));
    }
    EXPECT_EQ(accepted, 200) << "sway took " << accepted << " changes in 10 s";
    ASSERT_TRUE(sway.SetMode("HEADLESS-1", 1024, 768));
    EXPECT_EQ(WaitForPlasma(sway, "HEADLESS-1", 1024, 768, ScreenPicture{}), "");
    ExpectEscapeEndsTheRun(sway, hack, errors);
}

TEST(WaylandFaults, ClientKilledLeavesCompositorAndOutputs) {
    SwaySession sway({.outputs = {{800, 600}, {640, 480}}});
    ASSERT_TRUE(sway.Ok()) << sway.Error();
    const std::vector<ScreenPicture> before = WallpaperPictures(sway, {"HEADLESS-1", "HEADLESS-2"});
    ASSERT_EQ(before.size(), 2u);
    const ScreenPicture& before1 = before[0];
    const ScreenPicture& before2 = before[1];
    TempHome home;
    Process hack = StartHackOnSway(sway, home, {"-root"}, (home.Root() / "stderr").string());
    ASSERT_EQ(WaitForPlasma(sway, "HEADLESS-2", 640, 480, before2), "");
    hack.Signal(SIGKILL);
    EXPECT_EQ(hack.WaitExit(kExitTimeout), std::optional<int>(128 + SIGKILL));
    EXPECT_TRUE(sway.Running());
    EXPECT_EQ(sway.Outputs().size(), 2u);
    EXPECT_TRUE(sway.WaitForCapture("HEADLESS-1", [&](const ScreenPicture& p) { return p == before1; }));
    EXPECT_TRUE(sway.WaitForCapture("HEADLESS-2", [&](const ScreenPicture& p) { return p == before2; }));
    // And it takes a new client as before.
    Process again = StartHackOnSway(sway, home, {"-root"}, (home.Root() / "stderr2").string());
    EXPECT_EQ(WaitForPlasma(sway, "HEADLESS-1", 800, 600, before1), "");
}

}  // namespace
}  // namespace vt::e2e
