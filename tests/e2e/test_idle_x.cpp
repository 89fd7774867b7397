// velvettide --idle on Xvfb without a daemon (MIT-SCREEN-SAVER, input through XTest): the
// plasma over the whole screen, above the windows, after the seconds without input; input ends
// it with the screen as before, and idle again starts it again; a player's resets of the
// server's timer keep it from starting; SIGTERM during a run ends both; a second watcher is
// refused; the server's end is the watcher's. One Xvfb serves the suite.
#include <gtest/gtest.h>

#include "harness.h"

#include <X11/Xlib.h>
#include <signal.h>

#include <thread>

#include "hack_fixture.h"
#include "idle_checks.h"
#include "plasma_checks.h"

namespace vt::e2e {
namespace {

constexpr int kWidth = 640, kHeight = 480;

// The watcher as a client of `server`, with `home`'s folders (its runtime folder too, for the
// session's lock) and no Wayland compositor.
Process StartWatcher(const XServer& server, const TempHome& home, unsigned seconds, const std::string& errors) {
    Process::Options options;
    options.environment = home.Environment(server.Name());
    options.environment.emplace_back("XDG_RUNTIME_DIR", home.Root().string());
    options.environment.emplace_back("WAYLAND_DISPLAY", "");
    options.environment.emplace_back("XSCREENSAVER_WINDOW", "");
    options.stderrPath = errors;
    return Process({VT_E2E_HACK, "--idle", std::to_string(seconds), "--verbose"}, options);
}

class XIdle : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_server = new XServer(kWidth, kHeight, 24);
        if (!s_server->Ok()) return;
        s_server->PaintWallpaper();
        // A window of the desktop, which the run must cover too.
        Display* display = s_server->Dpy();
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = 0x3366cc;
        const Window window = XCreateWindow(display, DefaultRootWindow(display), 100, 80, 200, 150, 0, CopyFromParent,
                                            InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
        XMapWindow(display, window);
        XSync(display, False);
        if (auto picture = s_server->Grab()) s_before = *picture;
    }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(s_server->Ok()) << s_server->Error();
        ASSERT_EQ(s_before.width, kWidth);
    }

    void ExpectPlasmaEverywhere(Process& watcher) {
        const bool seen = WaitUntil([&] {
            const std::optional<ScreenPicture> p = s_server->Grab();
            return p && PlasmaInside(*p, s_before, {0, 0, kWidth, kHeight}) &&
                   PlasmaInside(*p, s_before, {100, 80, 200, 150});
        }, kScreenTimeout, milliseconds{50});
        EXPECT_TRUE(seen) << "no plasma over the whole screen";
        EXPECT_EQ(ChildrenOf(watcher.Pid()).size(), 1u);
    }
    void ExpectAsBefore() {
        EXPECT_TRUE(WaitUntil([&] { return s_server->Grab() == s_before; }, kScreenTimeout, milliseconds{50}))
            << "the screen is not as before";
    }
    void Xdotool(const std::vector<std::string>& args) {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        ASSERT_EQ(RunTool(argv, s_server->Name()), 0);
    }
    std::string VerboseLine() const {
        return "velvettide: idle time from MIT-SCREEN-SAVER of the X server \"" + s_server->Name() + "\"\n";
    }

    static XServer* s_server;
    static ScreenPicture s_before;
    TempHome m_home;
    const std::string m_errors = (m_home.Root() / "stderr").string();
};

XServer* XIdle::s_server = nullptr;
ScreenPicture XIdle::s_before;

TEST_F(XIdle, RunsWhenIdleEndsOnInputAndRunsAgain) {
    Process watcher = StartWatcher(*s_server, m_home, 1, m_errors);
    ExpectPlasmaEverywhere(watcher);
    Xdotool({"mousemove_relative", "--", "3", "2"});
    ExpectAsBefore();
    EXPECT_TRUE(watcher.Running());
    ExpectPlasmaEverywhere(watcher);
    Xdotool({"key", "a"});
    ExpectAsBefore();
    ExpectPlasmaEverywhere(watcher);
    Xdotool({"click", "1"});
    ExpectAsBefore();
    watcher.Signal(SIGTERM);
    EXPECT_EQ(watcher.WaitExit(kExitTimeout), std::optional<int>(0));
    EXPECT_EQ(WrittenText(m_errors), VerboseLine());
}

// What a video player does on X (xdg-screensaver reset, XResetScreenSaver): while it resets
// the server's timer, nothing starts.
TEST_F(XIdle, ResetsKeepItAwakeThenSigtermDuringTheRun) {
    const unsigned seconds = 1;
    Process watcher = StartWatcher(*s_server, m_home, seconds, m_errors);
    ASSERT_TRUE(WaitUntil([&] { return WrittenText(m_errors) == VerboseLine(); }, kExitTimeout));
    const auto until = Clock::now() + milliseconds{2000 * seconds + 500};
    while (Clock::now() < until) {
        XResetScreenSaver(s_server->Dpy());
        XFlush(s_server->Dpy());
        ASSERT_EQ(ChildrenOf(watcher.Pid()), std::vector<pid_t>{}) << "a run started while the timer was reset";
        std::this_thread::sleep_for(milliseconds{200});
    }
    ExpectPlasmaEverywhere(watcher);
    ASSERT_NO_FATAL_FAILURE(ExpectSigtermEndsWatcherAndRun(watcher));
    ExpectAsBefore();
    EXPECT_EQ(WrittenText(m_errors), VerboseLine());
}

TEST_F(XIdle, ASecondWatcherIsRefused) {
    Process first = StartWatcher(*s_server, m_home, 60, m_errors);
    ASSERT_TRUE(WaitUntil([&] { return WrittenText(m_errors) == VerboseLine(); }, kExitTimeout));
    const std::string errors = (m_home.Root() / "second-stderr").string();
    Process second = StartWatcher(*s_server, m_home, 60, errors);
    ExpectSecondWatcherRefused(first, second, errors);
}

// The X server killed during a run: the watcher ends at once with 0, and so does the run.
TEST(XIdleEnd, TheWatcherEndsWithTheServer) {
    auto server = std::make_unique<XServer>(320, 240, 24);
    ASSERT_TRUE(server->Ok()) << server->Error();
    TempHome home;
    const std::string errors = (home.Root() / "stderr").string();
    const std::optional<ScreenPicture> before = server->Grab();
    ASSERT_TRUE(before);
    Process watcher = StartWatcher(*server, home, 1, errors);
    std::vector<pid_t> runs;
    ASSERT_TRUE(WaitUntil([&] { return !(runs = ChildrenOf(watcher.Pid())).empty(); }, kWindowTimeout));
    // Killed while the run draws, not while it still connects (that it reports otherwise).
    ASSERT_TRUE(WaitUntil([&] {
        const std::optional<ScreenPicture> p = server->Grab();
        return p && PlasmaInside(*p, *before, {0, 0, 320, 240});
    }, kScreenTimeout, milliseconds{50}));
    const std::string verbose = "velvettide: idle time from MIT-SCREEN-SAVER of the X server \"" + server->Name() + "\"\n";
    server.reset();
    EXPECT_EQ(watcher.WaitExit(kExitTimeout), std::optional<int>(0));
    EXPECT_TRUE(WaitUntil([&] { return ProcessEnded(runs[0]); }, kExitTimeout));
    // Nothing of the watcher's own (the run may say that it lost the server).
    const std::string said = WrittenText(errors);
    EXPECT_TRUE(said == verbose || said == verbose + "velvettide: lost the connection to the X server\n") << said;
}

}  // namespace
}  // namespace vt::e2e
