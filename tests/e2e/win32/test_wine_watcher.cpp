// A switched run of Velvet Tide.scr under Wine ended in the ways that leave the program no
// clean-up of its own: SIGKILL, TerminateProcess from another Windows process, and a crash (an
// access violation in its own process). Each time its watcher puts the desktop's mode back,
// read from the X server, and then ends. And the other way round: with its watcher killed, a
// normal end (a pointer move) puts the desktop's mode back itself. Wine runs as an ordinary
// user, as Windows users do.
#include "wine_fixture.h"

#include <csignal>
#include <iostream>

namespace vt::e2e {
namespace {

using Size = std::pair<int, int>;
constexpr Size kDesktopSize{800, 600};
constexpr Size kSaverSize{640, 480};
// The aim is well under a second; the margin is for a loaded machine running many at once.
constexpr milliseconds kRestoreTimeout{10000};

enum class End { Sigkill, TerminateProcess, Crash, WatcherKilled };

struct EndCase {
    const char* name;
    End end;
    int exitCode;  // as Linux reports the Wine process's end; kAnyCode: not looked at
};

// Wine ends a process that another one terminated with exit status 0 on the Linux side;
// vt-wine-poke has seen its Windows exit code by then.
constexpr int kAnyCode = -1;

class WineSwitchedRun : public WineDesktopTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(WineSwitchedRun, DesktopsModeComesBack) {
    const EndCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartWine(kDesktopSize.first, kDesktopSize.second, 24, WineUser::Ordinary));
    ModeHelper modes(Server().Name());
    ASSERT_TRUE(modes.Ready()) << "vt-test-add-modes did not add the modes (" << AddModesPath() << ")";
    SettingsRecord settings = kDefaultSettings;
    settings[8] = 0;  // flags: no "Don't resize screen"
    ASSERT_NO_FATAL_FAILURE(WriteUserFile(UserSettingsFile(), SettingsBytes(settings)));

    Process saver = StartScr({"/s"});
    ASSERT_TRUE(WaitUntil([&] { return Server().RootSize() == kSaverSize; }, kScreenTimeout))
        << "the screen was not switched to 640x480";
    ASSERT_TRUE(WaitUntil([&] { return ScrProcesses().size() == 2; }, kWindowTimeout))
        << "no watcher beside the switched run";
    // The run's window is there: a poke finds its process by it.
    ASSERT_TRUE(WaitForWindow(Server().Dpy(), kDialogCaption, kWindowTimeout)) << "no window of the run";

    const auto ended = Clock::now();
    switch (c.end) {
        case End::Sigkill: saver.Signal(SIGKILL); break;
        case End::TerminateProcess: EXPECT_EQ(Poke("terminate", kDialogCaption), 0); break;
        case End::Crash: EXPECT_EQ(Poke("crash", kDialogCaption), 0); break;
        case End::WatcherKilled:
            for (pid_t pid : ScrProcesses())
                if (pid != saver.Pid()) kill(pid, SIGKILL);
            ASSERT_TRUE(WaitUntil([&] { return ScrProcesses().size() == 1; }, kExitTimeout)) << "the watcher lives on";
            // The run has taken the pointer's place once its plasma moves.
            ASSERT_TRUE(WaitForMovingPlasma(kSaverSize.first)) << "no moving plasma on the switched screen";
            ASSERT_NO_FATAL_FAILURE(MovePointerBy(1, 0));
            break;
    }
    const int code = ExpectExit(saver, c.name);
    if (c.exitCode != kAnyCode) {
        EXPECT_EQ(code, c.exitCode);
    }
    const bool back =
        WaitUntil([&] { return Server().RootSize() == kDesktopSize; }, kRestoreTimeout, milliseconds{5});
    const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - ended).count();
    EXPECT_TRUE(back) << "after " << c.name << " the screen stays at " << Server().RootSize().first << "x"
                      << Server().RootSize().second;
    if (back) std::cout << "the desktop's mode was back " << took << " ms after " << c.name << "\n";
    EXPECT_TRUE(WaitUntil([&] { return ScrProcesses().empty(); }, kExitTimeout)) << "the watcher goes on running";
}

INSTANTIATE_TEST_SUITE_P(
    Ends, WineSwitchedRun,
    ::testing::Values(EndCase{"SIGKILL", End::Sigkill, 128 + SIGKILL},
                      EndCase{"TerminateProcess", End::TerminateProcess, kAnyCode},
                      // STATUS_ACCESS_VIOLATION, 0xC0000005, of which Linux keeps the low byte.
                      EndCase{"AccessViolation", End::Crash, 5},
                      EndCase{"WatcherKilled", End::WatcherKilled, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vt::e2e
