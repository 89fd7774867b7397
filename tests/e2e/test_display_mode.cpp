// The saver's display-mode switch on a server that offers 640x480: the desktop runs at
// 1024x768, the run shows 640x480 unless "Don't resize screen" is set, and the desktop's size
// comes back at the end, also when the saver is told to stop with SIGTERM.
#include "e2e_fixture.h"

#include <csignal>
#include <iostream>

namespace vt::e2e {
namespace {

using Size = std::pair<int, int>;
constexpr Size kDesktop{1024, 768};
constexpr Size kSaverMode{640, 480};

struct ModeCase {
    const char* name;
    int32_t flags;     // of the settings file, the other fields at their defaults
    bool byTerminate;  // end the run with SIGTERM, else with a pointer move
    Size duringRun;
    bool modesAdded = true;  // else the server offers its start mode alone
};

class DisplayModeSwitch : public DesktopTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(DisplayModeSwitch, Restores) {
    ASSERT_NO_FATAL_FAILURE(StartServer(kDesktop.first, kDesktop.second, 16));
    std::optional<ModeHelper> modes;
    if (GetParam().modesAdded) {
        modes.emplace(Server().Name());
        ASSERT_TRUE(modes->Ready()) << "vt-test-add-modes did not add the modes (" << AddModesPath() << ")";
    }
    SettingsRecord settings = kDefaultSettings;
    settings[8] = GetParam().flags;
    WriteFile(Home().SettingsFile(), SettingsBytes(settings));

    const ScreenPicture desktop = Grab();
    Process program = StartProgram({"/s"});
    ASSERT_TRUE(program.Started());
    const Size expected = GetParam().duringRun;
    // The plasma of a run in the expected size: the screen has that size and is covered.
    const auto plasma = WaitForPicture([&](const ScreenPicture& p) {
        if (Size{p.width, p.height} != expected) return false;
        int differing = 0, points = 0;
        for (int y = 0; y < p.height; y += 16)
            for (int x = 1; x < p.width - 1; x += 16, ++points) differing += p.RawAt(x, y) != desktop.RawAt(x, y);
        return differing >= points * 95 / 100;
    });
    ASSERT_TRUE(plasma) << "no plasma at " << expected.first << "x" << expected.second << " (the screen is "
                        << Server().RootSize().first << "x" << Server().RootSize().second << ")";

    if (GetParam().byTerminate) {
        program.Signal(SIGTERM);
        const auto code = program.WaitExit(kExitTimeout);
        ASSERT_TRUE(code) << "SIGTERM did not end the saver";
        std::cout << "exit code after SIGTERM: " << *code << "\n";
    } else {
        ASSERT_NO_FATAL_FAILURE(MovePointerBy(1, 0));
        EXPECT_EQ(ExpectExit(program, "a pointer move"), 0);
    }
    EXPECT_TRUE(WaitUntil([&] { return Server().RootSize() == kDesktop; }, kScreenTimeout))
        << "the desktop stays at " << Server().RootSize().first << "x" << Server().RootSize().second;
}

INSTANTIATE_TEST_SUITE_P(Saver, DisplayModeSwitch,
                         ::testing::Values(ModeCase{"SwitchesTo640x480", 0, false, kSaverMode},
                                           ModeCase{"SwitchesBackAfterSigterm", 0, true, kSaverMode},
                                           ModeCase{"DontResizeKeepsTheDesktop", 0x20, false, kDesktop},
                                           // A refused switch is silent: the run takes the mode in force.
                                           ModeCase{"NoModeRunsAtDesktopSize", 0, false, kDesktop, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Test from the dialog with "Don't resize screen" clear: the run switches, and afterwards the
// dialog is back where it was and the desktop has its size again.
class TestButtonRun : public DesktopTest {};

TEST_F(TestButtonRun, SwitchesTheModeAndTheDialogComesBack) {
    ASSERT_NO_FATAL_FAILURE(StartServer(kDesktop.first, kDesktop.second, 16));
    ModeHelper modes(Server().Name());
    ASSERT_TRUE(modes.Ready()) << "vt-test-add-modes did not add the modes (" << AddModesPath() << ")";
    SettingsRecord settings = kDefaultSettings;
    settings[8] = 0;
    WriteFile(Home().SettingsFile(), SettingsBytes(settings));

    Process program = StartProgram({});
    ASSERT_TRUE(program.Started());
    const Window dialog = WaitForNamedWindow(kDialogCaption);
    ASSERT_NE(dialog, None);
    const auto placed = GeometryOf(Server().Dpy(), dialog);
    ASSERT_TRUE(placed);

    ASSERT_NO_FATAL_FAILURE(ClickControl(dialog, kTestButton));
    ASSERT_TRUE(WaitUntil([&] { return Server().RootSize() == kSaverMode; }, kScreenTimeout))
        << "Test did not switch to 640x480";
    ASSERT_NO_FATAL_FAILURE(MovePointerBy(1, 0));
    EXPECT_TRUE(WaitUntil([&] { return Server().RootSize() == kDesktop; }, kScreenTimeout))
        << "the desktop stays at " << Server().RootSize().first << "x" << Server().RootSize().second;
    EXPECT_TRUE(WaitUntil(
        [&] {
            const auto now = FindWindowNamed(Server().Dpy(), kDialogCaption);
            return now && GeometryOf(Server().Dpy(), *now) == placed;
        },
        kWindowTimeout))
        << "the dialog did not come back to its place";
    EXPECT_TRUE(program.Running()) << "the process ended after Test";

    ASSERT_NO_FATAL_FAILURE(PressKeys(dialog, {"Escape"}));
    EXPECT_EQ(ExpectExit(program, "Escape after Test"), 0);
    EXPECT_EQ(ReadFile(Home().SettingsFile()), SettingsBytes(settings)) << "Test or Escape changed the file";
}

}  // namespace
}  // namespace vt::e2e
