// velvettide --idle on a headless sway (org_kde_kwin_idle): the plasma over every output
// after the seconds without input, ended by input with the outputs as before, and again; an
// idle inhibitor held keeps it from starting; SIGTERM during a run ends both; a second watcher
// is refused; the compositor's end is the watcher's. One sway serves the suite.
#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

#include "hack_on_sway.h"
#include "idle_checks.h"

namespace vt::e2e {
namespace {

const std::vector<std::string> kOutputs = {"HEADLESS-1", "HEADLESS-2"};
const std::vector<SwaySession::OutputSize> kSizes = {{640, 480}, {480, 360}};

class SwayIdle : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_sway = new SwaySession({.outputs = kSizes});
        if (s_sway->Ok()) s_before = WallpaperPictures(*s_sway, kOutputs);
    }
    static void TearDownTestSuite() {
        delete s_sway;
        s_sway = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(s_sway->Ok()) << s_sway->Error();
        ASSERT_EQ(s_before.size(), kOutputs.size()) << "no wallpaper";
    }

    Process StartWatcher(unsigned seconds) {
        return StartHackOnSway(*s_sway, m_home, {"--idle", std::to_string(seconds), "--verbose"}, m_errors);
    }
    // The plasma over every output (none of the desktop left), from the one run of `watcher`.
    void ExpectPlasmaEverywhere(Process& watcher) {
        for (size_t i = 0; i < kOutputs.size(); ++i)
            EXPECT_EQ(WaitForPlasma(*s_sway, kOutputs[i], kSizes[i].width, kSizes[i].height, s_before[i]), "");
        EXPECT_EQ(ChildrenOf(watcher.Pid()).size(), 1u);
    }
    void ExpectAsBefore() {
        for (size_t i = 0; i < kOutputs.size(); ++i)
            EXPECT_TRUE(s_sway->WaitForCapture(kOutputs[i], [&](const ScreenPicture& p) { return p == s_before[i]; }))
                << kOutputs[i] << " is not as before";
    }

    static SwaySession* s_sway;
    static std::vector<ScreenPicture> s_before;
    TempHome m_home;
    const std::string m_errors = (m_home.Root() / "stderr").string();
};

SwaySession* SwayIdle::s_sway = nullptr;
std::vector<ScreenPicture> SwayIdle::s_before;

const std::string kVerboseLine =
    "velvettide: idle time from org_kde_kwin_idle of the Wayland compositor \"wayland-1\"\n";

TEST_F(SwayIdle, RunsWhenIdleEndsOnInputAndRunsAgain) {
    Process watcher = StartWatcher(2);
    ExpectPlasmaEverywhere(watcher);
    ASSERT_TRUE(s_sway->MovePointer(7, 3));
    ExpectAsBefore();
    EXPECT_TRUE(watcher.Running());
    // Idle again: a new run.
    ExpectPlasmaEverywhere(watcher);
    ASSERT_TRUE(s_sway->PressKey("a"));
    ExpectAsBefore();
    watcher.Signal(SIGTERM);
    EXPECT_EQ(watcher.WaitExit(kExitTimeout), std::optional<int>(0));
    EXPECT_EQ(ReadText(m_errors), kVerboseLine);
}

TEST_F(SwayIdle, InhibitorHeldThenSigtermDuringTheRun) {
    ASSERT_NE(InhibitorPath(), "");
    const std::string said = (m_home.Root() / "inhibitor").string();
    Process::Options options;
    options.environment = s_sway->ClientEnvironment();
    options.stdoutPath = said;
    Process inhibitor({InhibitorPath()}, options);
    ASSERT_TRUE(WaitUntil([&] { return ReadText(said) == "inhibiting\n" && s_sway->FindWindow("vt-test-inhibitor"); },
                          kWindowTimeout));

    const unsigned seconds = 1;
    Process watcher = StartWatcher(seconds);
    // Nothing starts for twice the seconds (and more: the watcher had to start first).
    ASSERT_TRUE(WaitUntil([&] { return ReadText(m_errors) == kVerboseLine; }, kExitTimeout));
    const auto until = Clock::now() + milliseconds{2000 * seconds};
    while (Clock::now() < until) {
        ASSERT_EQ(ChildrenOf(watcher.Pid()), std::vector<pid_t>{}) << "a run started under the inhibitor";
        std::this_thread::sleep_for(milliseconds{50});
    }
    // The inhibitor gone (its window with it), the count runs out.
    inhibitor.Kill();
    ASSERT_TRUE(WaitUntil([&] { return !s_sway->FindWindow("vt-test-inhibitor"); }, kWindowTimeout));
    ExpectPlasmaEverywhere(watcher);
    ASSERT_NO_FATAL_FAILURE(ExpectSigtermEndsWatcherAndRun(watcher));
    ExpectAsBefore();
    EXPECT_EQ(ReadText(m_errors), kVerboseLine);
}

TEST_F(SwayIdle, ASecondWatcherIsRefused) {
    Process first = StartWatcher(60);
    ASSERT_TRUE(WaitUntil([&] { return ReadText(m_errors) == kVerboseLine; }, kExitTimeout));
    TempHome other;
    const std::string errors = (other.Root() / "stderr").string();
    Process second = StartHackOnSway(*s_sway, other, {"--idle", "60"}, errors);
    ExpectSecondWatcherRefused(first, second, errors);
}

// The compositor killed during a run: the watcher ends at once, quietly, and so does the run.
TEST(SwayIdleEnd, TheWatcherEndsWithTheCompositor) {
    SwaySession sway({.outputs = {{320, 240}}});
    ASSERT_TRUE(sway.Ok()) << sway.Error();
    TempHome home;
    const std::string errors = (home.Root() / "stderr").string();
    Process watcher = StartHackOnSway(sway, home, {"--idle", "1"}, errors);
    std::vector<pid_t> runs;
    ASSERT_TRUE(WaitUntil([&] { return !(runs = ChildrenOf(watcher.Pid())).empty(); }, kWindowTimeout));
    sway.Stop(true);
    EXPECT_EQ(watcher.WaitExit(kExitTimeout), std::optional<int>(0));
    EXPECT_TRUE(WaitUntil([&] { return ProcessEnded(runs[0]); }, kExitTimeout));
    // Nothing of the watcher's own (the run may say that it lost the compositor).
    const std::string said = ReadText(errors);
    EXPECT_TRUE(said.empty() || said == "velvettide: lost the connection to the Wayland compositor\n") << said;
}

}  // namespace
}  // namespace vt::e2e
