// The idle watcher on KDE: kwin 5.27 on its virtual backend in a session bus of its own, its
// idle time from ext-idle-notify-v1, input through org_kde_kwin_fake_input, pictures through
// org.kde.KWin.ScreenShot2, an idle inhibitor held by a small window (vt-test-inhibitor). One
// kwin for the whole suite: its cases run in this order, the last one ends it.
#include <gtest/gtest.h>

#include "desktop_idle_checks.h"
#include "kwin_session.h"

#include <poll.h>
#include <unistd.h>

namespace vt::e2e {
namespace {

constexpr unsigned kSeconds = 1;

class KdeIdleWatcher : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_kwin = new KwinSession(640, 480); }
    static void TearDownTestSuite() {
        delete s_kwin;
        s_kwin = nullptr;
    }
    void SetUp() override {
        if (FindOnPath("kwin_wayland").empty()) GTEST_SKIP() << "no kwin_wayland installed";
        if (!s_kwin->Ok()) GTEST_SKIP() << "kwin cannot start here: " << s_kwin->Error();
        ASSERT_TRUE(s_kwin->Desktop().CompositorRunning()) << "kwin went: " << s_kwin->Desktop().LogTail();
    }
    IdleDesktop Desktop() {
        return {[](const std::vector<std::string>& argv, const Environment& env, const std::string& err) {
                    return s_kwin->Desktop().StartClient(argv, env, err);
                },
                640, 480, [] { return s_kwin->Capture(); },
                [](bool key) { return key ? s_kwin->PressKey(1) : s_kwin->MovePointer(7, 5); }};
    }

    static KwinSession* s_kwin;
};
KwinSession* KdeIdleWatcher::s_kwin = nullptr;

TEST_F(KdeIdleWatcher, IdleRunsAgainAfterInput) {
    IdleDesktop desktop = Desktop();
    ExpectIdleRunsAgainAfterInput(desktop, kSeconds);
}

TEST_F(KdeIdleWatcher, IdleInhibitorHoldsOff) {
    if (!*VT_E2E_INHIBITOR) GTEST_SKIP() << "no vt-test-inhibitor built";
    IdleDesktop desktop = Desktop();
    Process inhibitor;
    auto hold = [&] {
        int out[2];
        if (pipe(out) != 0) return false;
        Process::Options options;
        options.environment = s_kwin->Desktop().ClientEnvironment();
        options.stdoutPipe = out[1];
        inhibitor = Process({VT_E2E_INHIBITOR}, options);
        close(out[1]);
        // "inhibiting" once its window shows and the inhibitor is made.
        char line[16] = {};
        struct pollfd ready = {out[0], POLLIN, 0};
        const bool said = poll(&ready, 1, int(kWindowTimeout.count())) == 1 && read(out[0], line, sizeof line - 1) > 0 &&
                          std::string(line).rfind("inhibiting", 0) == 0;
        close(out[0]);
        return said;
    };
    auto release = [&] {
        inhibitor.Kill();
        return true;
    };
    ExpectNothingStartsWhileHeld(desktop, kSeconds, hold, release);
}

TEST_F(KdeIdleWatcher, SigtermEndsWatcherAndRun) {
    IdleDesktop desktop = Desktop();
    ExpectSigtermEndsWatcherAndRun(desktop, kSeconds);
}

// The last case: kwin goes.
TEST_F(KdeIdleWatcher, EndsWithTheCompositor) {
    IdleDesktop desktop = Desktop();
    ExpectWatcherEndsWithSession(desktop, 60, [] { s_kwin->Desktop().KillCompositor(true); });
}

}  // namespace
}  // namespace vt::e2e
