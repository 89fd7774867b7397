// A run in 640x480 ended from the outside. Every quit signal ends it through its own clean-up
// (exit code 0); SIGKILL, a crash and the saver's client killed with XKillClient end it at
// once, and its guardian puts the desktop's mode back; the covering window destroyed by
// another client ends it the way a key does. Each time the desktop's mode and picture come
// back, and the saver and its guardian end.
#include "fault_fixture.h"

#include <csignal>

namespace vt::e2e {
namespace {

enum class Blow { Signal, KillClient, DestroyWindow };

struct BlowCase {
    const char* name;
    Blow blow;
    int signal;    // for Blow::Signal
    int exitCode;  // -1: any code but 0 (a crash reads 139, or 1 where a sanitizer reports it)
};

class SwitchedRun : public FaultTest, public ::testing::WithParamInterface<BlowCase> {};

TEST_P(SwitchedRun, DesktopComesBackAndAllEnds) {
    const BlowCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartDesktop());
    Process saver = StartSwitchedSaver();
    ASSERT_FALSE(HasFailure());
    EXPECT_FALSE(m_guardiansSeen.empty()) << "no guardian watches the switched run";
    const Window window = SaverWindow();
    ASSERT_NE(window, None);

    const auto blown = Clock::now();
    switch (c.blow) {
        case Blow::Signal: saver.Signal(c.signal); break;
        case Blow::KillClient:
            XKillClient(Server().Dpy(), window);
            XSync(Server().Dpy(), False);
            break;
        case Blow::DestroyWindow:
            XDestroyWindow(Server().Dpy(), window);
            XSync(Server().Dpy(), False);
            break;
    }
    const int code = ExpectExit(saver, c.name);
    if (c.exitCode >= 0) {
        EXPECT_EQ(code, c.exitCode);
    } else {
        EXPECT_NE(code, 0);
    }
    ExpectDesktopBack(c.name, blown);
    ExpectGuardiansEnd();
}

// Test from the dialog, and the covering window destroyed during the run: the run ends and
// gives the mode back, and the dialog, which has no window left, ends as its close box would.
TEST_F(FaultTest, TestRunWindowDestroyedEndsTheDialog) {
    ASSERT_NO_FATAL_FAILURE(StartDesktop());
    Process program = StartProgram({});
    const Window dialog = WaitForNamedWindow(kDialogCaption);
    ASSERT_NE(dialog, None);
    ASSERT_NO_FATAL_FAILURE(ClickControl(dialog, kTestButton));
    ASSERT_TRUE(WaitUntil([&] { return ScreenSize() == kSaverSize; }, kScreenTimeout)) << "Test did not switch";
    const auto blown = Clock::now();
    XDestroyWindow(Server().Dpy(), dialog);
    XSync(Server().Dpy(), False);
    EXPECT_EQ(ExpectExit(program, "the dialog's window destroyed"), 0);
    ExpectDesktopBack("the dialog's window destroyed", blown);
    ExpectGuardiansEnd();
}

constexpr int kAnyButZero = -1;

INSTANTIATE_TEST_SUITE_P(
    Fault, SwitchedRun,
    ::testing::Values(
        // Quit signals: the run ends through its normal path.
        BlowCase{"SIGTERM", Blow::Signal, SIGTERM, 0}, BlowCase{"SIGINT", Blow::Signal, SIGINT, 0},
        BlowCase{"SIGHUP", Blow::Signal, SIGHUP, 0}, BlowCase{"SIGQUIT", Blow::Signal, SIGQUIT, 0},
        BlowCase{"SIGUSR1", Blow::Signal, SIGUSR1, 0}, BlowCase{"SIGUSR2", Blow::Signal, SIGUSR2, 0},
        BlowCase{"SIGPIPE", Blow::Signal, SIGPIPE, 0}, BlowCase{"SIGALRM", Blow::Signal, SIGALRM, 0},
        BlowCase{"SIGVTALRM", Blow::Signal, SIGVTALRM, 0}, BlowCase{"SIGPROF", Blow::Signal, SIGPROF, 0},
        BlowCase{"SIGXCPU", Blow::Signal, SIGXCPU, 0}, BlowCase{"SIGXFSZ", Blow::Signal, SIGXFSZ, 0},
        // The saver dies at once: its guardian restores the mode.
        BlowCase{"SIGKILL", Blow::Signal, SIGKILL, 128 + SIGKILL},
        BlowCase{"SIGSEGV", Blow::Signal, SIGSEGV, kAnyButZero},
        BlowCase{"XKillClient", Blow::KillClient, 0, 1},
        // Another client destroys the covering window: the run ends as a key would.
        BlowCase{"WindowDestroyed", Blow::DestroyWindow, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vt::e2e
