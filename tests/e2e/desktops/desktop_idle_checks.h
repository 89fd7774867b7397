// The idle watcher's cases, the same on every desktop: a desktop is its session, how a picture
// of its screen is taken and how input is given. The watcher (`velvettide --idle SECONDS`)
// runs as a client of the session; its run is its child process. Also used by the benchmark
// of the watcher (bench/idle).
#pragma once

#include "desktop_session.h"
#include "screen_picture.h"

#include <functional>
#include <optional>
#include <string>

namespace vt::e2e {

struct IdleDesktop {
    // Starts a client of the session: argv, environment over the test's own, stderr's file.
    std::function<Process(const std::vector<std::string>&, const Environment&, const std::string&)> start;
    int width = 0, height = 0;
    std::function<std::optional<ScreenPicture>()> capture;
    // Input the seat delivers to the focused client: `key` a key press, else pointer motion.
    std::function<bool(bool key)> input;
};

// The velvettide under test, by path (set by the build).
std::string IdleWatcherPath();

// velvettide --idle `seconds` (and --verbose) in the session, with a home of its own; stderr
// into `stderrPath`. The program is IdleWatcherPath() unless `program` is given.
Process StartWatcher(IdleDesktop& desktop, const TempHome& home, unsigned seconds, const std::string& stderrPath,
                     bool verbose = false, const std::string& program = "");
// The watcher's run (its child velvettide, or a copy of it), -1 while there is none.
pid_t RunOf(pid_t watcher);

// A picture of the screen once it holds still (two alike in a row).
std::optional<ScreenPicture> StillPicture(IdleDesktop& desktop);
// Waits for the plasma over the whole screen, which showed `before`; empty once it shows,
// else the problem seen last.
std::string WaitForPlasmaOn(IdleDesktop& desktop, const ScreenPicture& before);
// Gives input (a key when `key`, else pointer motion) until the watcher's run is gone, then
// waits for the screen as `before`; empty once it is, else what was seen last.
std::string EndRunByInput(IdleDesktop& desktop, pid_t watcher, const ScreenPicture& before, bool key);

// The cases. Each starts a watcher of its own and leaves the session as it found it.
// Idle for `seconds`: plasma; input ends it with the screen as before; idle again, plasma
// again; a key ends that one. SIGTERM then ends the watcher (0, nothing said).
void ExpectIdleRunsAgainAfterInput(IdleDesktop& desktop, unsigned seconds);
// While `hold` keeps an inhibit (called before the watcher starts), nothing starts for twice
// `seconds`; once `release` ends it, the plasma comes.
void ExpectNothingStartsWhileHeld(IdleDesktop& desktop, unsigned seconds, const std::function<bool()>& hold,
                                  const std::function<bool()>& release);
// SIGTERM to the watcher during a run: both end, the screen as before.
void ExpectSigtermEndsWatcherAndRun(IdleDesktop& desktop, unsigned seconds);
// The compositor killed (`kill`): the watcher ends promptly, with 0 and nothing said. The
// session is over afterwards: the suite's last case.
void ExpectWatcherEndsWithSession(IdleDesktop& desktop, unsigned seconds, const std::function<void()>& kill);

}  // namespace vt::e2e
