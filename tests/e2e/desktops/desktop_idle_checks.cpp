// gtest before the X headers that harness.h brings (their macros clash with its names).
#include <gtest/gtest.h>

#include "desktop_idle_checks.h"

#include <signal.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "hack_on_sway.h"

namespace vt::e2e {

namespace {

// A file that cannot be opened reads as an empty string, so polling may begin before the watcher
// has written anything.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Members are built in the order declared, so process has to stay last: StartWatcher reads home
// and stderrPath.
struct Watcher {
    TempHome home;
    std::string stderrPath = (home.Root() / "watcher.err").string();
    Process process;
    Watcher(IdleDesktop& desktop, unsigned seconds, bool verbose = false)
        : process(StartWatcher(desktop, home, seconds, stderrPath, verbose)) {}
};

}  // namespace

std::string IdleWatcherPath() { return VT_E2E_IDLE_WATCHER; }

Process StartWatcher(IdleDesktop& desktop, const TempHome& home, unsigned seconds, const std::string& stderrPath,
                     bool verbose, const std::string& program) {
    Environment environment;
    // The home's DISPLAY is left out so that the session alone decides which display its client
    // sees.
    for (const auto& variable : home.Environment(""))
        if (variable.first != "DISPLAY") environment.push_back(variable);
    environment.emplace_back("XSCREENSAVER_WINDOW", "");
    std::vector<std::string> argv{program.empty() ? IdleWatcherPath() : program, "--idle", std::to_string(seconds)};
    if (verbose) argv.push_back("--verbose");
    return desktop.start(argv, environment, stderrPath);
}

// Takes the first child whose comm, the kernel's short process name, contains the word. Callers
// rely on the sign: below 0 means no run.
pid_t RunOf(pid_t watcher) {
    for (pid_t child : ChildrenOf(watcher))
        if (ReadProcText("/proc/" + std::to_string(child) + "/comm").find("velvettide") != std::string::npos)
            return child;
    return -1;
}

// A failed capture also goes into previous and so breaks the pair: picture, failure, same picture
// is not yet still. The result is empty when no pair matched in time.
std::optional<ScreenPicture> StillPicture(IdleDesktop& desktop) {
    std::optional<ScreenPicture> previous, still;
    WaitUntil([&] {
        std::optional<ScreenPicture> picture = desktop.capture();
        if (picture && previous && *picture == *previous) still = picture;
        previous = std::move(picture);
        return still.has_value();
    }, kScreenTimeout, milliseconds{100});
    return still;
}

// An empty text from PlasmaProblems ends the wait. A failed capture resets the text, so a time-out
// reports the last attempt and not an earlier one.
std::string WaitForPlasmaOn(IdleDesktop& desktop, const ScreenPicture& before) {
    std::string problems = "no picture";
    const bool shown = WaitUntil([&] {
        std::optional<ScreenPicture> picture = desktop.capture();
        problems = picture ? PlasmaProblems(*picture, desktop.width, desktop.height, before) : "no picture";
        return problems.empty();
    }, kScreenTimeout, milliseconds{50});
    return shown ? std::string() : problems;
}

// Waits first for the run to go, then for every pixel to equal before. If the share is 0.9975 at
// the time-out, the text is "99.750000% of the screen as before".
std::string EndRunByInput(IdleDesktop& desktop, pid_t watcher, const ScreenPicture& before, bool key) {
    // Again until the run is gone: the first may come while the run's window takes the seat.
    if (!WaitUntil([&] { return desktop.input(key) && RunOf(watcher) < 0; }, kExitTimeout, milliseconds{300}))
        return "the run goes on after input";
    double kept = 0;
    const bool back = WaitUntil([&] {
        std::optional<ScreenPicture> picture = desktop.capture();
        kept = picture ? ShareOfEqualPixels(*picture, before) : 0;
        return kept == 1.0;
    }, kScreenTimeout, milliseconds{50});
    return back ? std::string() : std::to_string(kept * 100) + "% of the screen as before";
}

// The reference picture is taken before the watcher starts, so its run cannot be in it. One
// watcher serves both passes: Running() after each shows that it outlived the run it had started.
void ExpectIdleRunsAgainAfterInput(IdleDesktop& desktop, unsigned seconds) {
    const std::optional<ScreenPicture> before = StillPicture(desktop);
    ASSERT_TRUE(before) << "no still picture of the desktop";
    Watcher watcher(desktop, seconds);
    ASSERT_TRUE(watcher.process.Started());
    for (bool key : {false, true}) {
        SCOPED_TRACE(key ? "the second run, a key" : "the first run, pointer motion");
        ASSERT_EQ(WaitForPlasmaOn(desktop, *before), "");
        ASSERT_EQ(EndRunByInput(desktop, watcher.process.Pid(), *before, key), "");
        EXPECT_TRUE(watcher.process.Running());
    }
    watcher.process.Signal(SIGTERM);
    EXPECT_EQ(watcher.process.WaitExit(kExitTimeout), std::optional<int>(0));
    EXPECT_EQ(ReadAll(watcher.stderrPath), "");
}

// Compares with held during the inhibit and with before afterwards. So release must also make any
// window of the holder go away, or EndRunByInput will not find the old screen again.
void ExpectNothingStartsWhileHeld(IdleDesktop& desktop, unsigned seconds, const std::function<bool()>& hold,
                                  const std::function<bool()>& release) {
    const std::optional<ScreenPicture> before = StillPicture(desktop);
    ASSERT_TRUE(before) << "no still picture of the desktop";
    ASSERT_TRUE(hold());
    // What holds the inhibit may show a window of its own.
    const std::optional<ScreenPicture> held = StillPicture(desktop);
    ASSERT_TRUE(held) << "no still picture of the desktop";
    Watcher watcher(desktop, seconds);
    ASSERT_TRUE(watcher.process.Started());
    // Nothing may start for twice the count: this wait is the check itself.
    const auto end = Clock::now() + std::chrono::seconds(2 * seconds);
    // With seconds 3 this looks for a run over 6 seconds. The watcher must still be running too,
    // since a dead one would start nothing and the wait would prove nothing.
    while (Clock::now() < end) {
        ASSERT_LT(RunOf(watcher.process.Pid()), 0) << "a run started while an inhibit was held";
        ASSERT_TRUE(watcher.process.Running());
        std::this_thread::sleep_for(milliseconds{50});
    }
    std::optional<ScreenPicture> still = desktop.capture();
    ASSERT_TRUE(still);
    EXPECT_EQ(ShareOfEqualPixels(*still, *held), 1.0);
    ASSERT_TRUE(release());
    ASSERT_EQ(WaitForPlasmaOn(desktop, *before), "");
    ASSERT_EQ(EndRunByInput(desktop, watcher.process.Pid(), *before, false), "");
    watcher.process.Signal(SIGTERM);
    EXPECT_EQ(watcher.process.WaitExit(kExitTimeout), std::optional<int>(0));
    EXPECT_EQ(ReadAll(watcher.stderrPath), "");
}

void ExpectSigtermEndsWatcherAndRun(IdleDesktop& desktop, unsigned seconds) {
    const std::optional<ScreenPicture> before = StillPicture(desktop);
    ASSERT_TRUE(before) << "no still picture of the desktop";
    Watcher watcher(desktop, seconds);
    ASSERT_EQ(WaitForPlasmaOn(desktop, *before), "");
    // The pid is taken while the watcher lives: RunOf searches its children, and once the watcher
    // has ended, a surviving run would have another parent.
    const pid_t run = RunOf(watcher.process.Pid());
    ASSERT_GT(run, 0);
    watcher.process.Signal(SIGTERM);
    EXPECT_EQ(watcher.process.WaitExit(kExitTimeout), std::optional<int>(0));
    EXPECT_TRUE(WaitUntil([&] { return ProcessEnded(run); }, kExitTimeout)) << "the run outlived its watcher";
    double kept = 0;
    EXPECT_TRUE(WaitUntil([&] {
        std::optional<ScreenPicture> picture = desktop.capture();
        kept = picture ? ShareOfEqualPixels(*picture, *before) : 0;
        return kept == 1.0;
    }, kScreenTimeout, milliseconds{50})) << kept * 100 << "% of the screen as before";
    EXPECT_EQ(ReadAll(watcher.stderrPath), "");
}

// Needs the verbose line as a sign that start-up is over, so that kill strikes a watcher that is
// already waiting for idle time.
void ExpectWatcherEndsWithSession(IdleDesktop& desktop, unsigned seconds, const std::function<void()>& kill) {
    Watcher watcher(desktop, seconds, true);
    // Waiting: its sources chosen (the --verbose line says which), then back in its poll.
    std::string said;
    ASSERT_TRUE(WaitUntil([&] {
        said = ReadAll(watcher.stderrPath);
        // The line break shows that the line is complete, so said can serve as the exact expected
        // text after the kill. wchan names the kernel function the process sleeps in.
        return said.find('\n') != std::string::npos &&
               ReadProcText("/proc/" + std::to_string(watcher.process.Pid()) + "/wchan") == "do_sys_poll";
    }, kWindowTimeout)) << said;
    kill();
    EXPECT_EQ(watcher.process.WaitExit(kExitTimeout), std::optional<int>(0));
    // Nothing said beyond the line of --verbose.
    EXPECT_EQ(ReadAll(watcher.stderrPath), said);
    EXPECT_EQ(said.rfind("velvettide: idle time from ", 0), 0u) << said;
}

}  // namespace vt::e2e
