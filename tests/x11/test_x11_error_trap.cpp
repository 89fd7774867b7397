// The one X error trap, on a private Xvfb: a scoped trap takes the failed requests of its own
// connection since it began (the innermost of nested ones), leaves every other to the handler
// that was there before and puts that handler back when it goes; the standing record takes
// what no trap takes, for good.
#include <gtest/gtest.h>
// After GoogleTest: Xlib defines None and Status as macros.
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/x11/x11_error_trap.h"
#include "x11_test_support.h"

namespace vt {
namespace {

using namespace x11test;

int g_nOthers = 0;  // failed requests the test's own handler was given
int CountOthers(Display*, XErrorEvent*) {
    ++g_nOthers;
    return 0;
}

class X11ErrorTrapTest : public testing::Test {
protected:
    void SetUp() override {
        XvfbServer& server = ServerFor(24);
        if (!server.Running()) GTEST_SKIP() << "Xvfb is not available";
        m_name = server.Name();
        m_pDisplay = XOpenDisplay(m_name.c_str());
        ASSERT_NE(m_pDisplay, nullptr);
        m_previous = XSetErrorHandler(CountOthers);
        g_nOthers = 0;
    }
    void TearDown() override {
        if (m_pDisplay) XCloseDisplay(m_pDisplay);
        if (m_pDisplay) XSetErrorHandler(m_previous);
    }

    // A request that fails: mapping a window that is gone (BadWindow).
    static void FailARequest(Display* display) {
        const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 4, 4, 0, 0, 0);
        XDestroyWindow(display, window);
        XMapWindow(display, window);
    }

    std::string m_name;
    Display* m_pDisplay = nullptr;
    XErrorHandler m_previous = nullptr;
};

TEST_F(X11ErrorTrapTest, TakesItsOwnConnectionsFailuresOnly) {
    {
        X11ErrorTrap trap(m_pDisplay);
        XNoOp(m_pDisplay);
        EXPECT_FALSE(trap.Failed());
        FailARequest(m_pDisplay);
        EXPECT_TRUE(trap.Failed());
    }
    Display* other = XOpenDisplay(m_name.c_str());
    ASSERT_NE(other, nullptr);
    {
        X11ErrorTrap trap(m_pDisplay);
        FailARequest(other);
        XSync(other, False);
        EXPECT_FALSE(trap.Failed()) << "another connection's failure";
    }
    EXPECT_EQ(g_nOthers, 1) << "the handler before the trap was not given the other's failure";
    XCloseDisplay(other);
    // Back in place once the trap is gone.
    EXPECT_EQ(XSetErrorHandler(CountOthers), CountOthers);
    FailARequest(m_pDisplay);
    XSync(m_pDisplay, False);
    EXPECT_EQ(g_nOthers, 2);
}

TEST_F(X11ErrorTrapTest, NestedTrapsTheInnermostTakesThem) {
    X11ErrorTrap outer(m_pDisplay);
    {
        X11ErrorTrap inner(m_pDisplay);
        FailARequest(m_pDisplay);
        EXPECT_TRUE(inner.Failed());
    }
    EXPECT_FALSE(outer.Failed());
    FailARequest(m_pDisplay);
    EXPECT_TRUE(outer.Failed());
    EXPECT_EQ(g_nOthers, 0);
}

// For good, so in a child of its own, on a connection of its own; its exit code says what it
// saw: 0 when the standing record holds exactly the failure outside the scoped trap.
TEST_F(X11ErrorTrapTest, TheStandingRecordTakesWhatNoTrapTakes) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Display* display = XOpenDisplay(m_name.c_str());
        if (!display) _exit(10);
        InstallStandingErrorTrap();
        {
            X11ErrorTrap trap(display);
            FailARequest(display);
            if (!trap.Failed()) _exit(11);
        }
        if (StandingErrors().count != 0) _exit(12);
        FailARequest(display);
        XSync(display, False);
        const X11ErrorRecord& seen = StandingErrors();
        if (seen.count != 1 || seen.errorCode != BadWindow || seen.requestCode != X_MapWindow) _exit(13);
        if (g_nOthers != 0) _exit(14);
        _exit(0);
    }
    int status = 0;
    pid_t done = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the child did not end within 30 s";
    }
    ASSERT_EQ(done, child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace vt
