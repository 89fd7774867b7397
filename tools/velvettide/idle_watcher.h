// velvettide --idle: the watcher that makes the display mode a screen saver on its own. It
// stays resident, draws nothing and sleeps in poll() on its sources' descriptors, a self-pipe
// for signals and nothing else; when the session has been idle long enough (and nothing
// keeps the screen awake) it runs the full-screen display mode as a child process, so that
// every frame's memory goes back with the child's end, and waits again after it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/idle_source.h"

namespace vt::idle {

struct WatchPlan {
    unsigned seconds = 0;               // the count: idle this long starts a run
    std::vector<std::string> runArgv;   // the run: argv[0] a full path, run without a shell
};

// Watches until the session ends (the source reports Gone: 0, nothing said) or SIGTERM,
// SIGINT or SIGHUP comes (0), ending a run in progress first (SIGTERM to it, then SIGKILL
// when it does not go within a few seconds). While any inhibit says inhibited, nothing
// starts; when the last one ends, the count starts afresh. A source that refuses a count
// ends the watch with 1 and one line on stderr.
int WatchForIdle(IdleSource& source, std::vector<std::unique_ptr<InhibitSource>>& inhibits, const WatchPlan& plan);

// The one watcher of a session: a lock on a file in $XDG_RUNTIME_DIR (else /tmp, named for
// the user) named for the session's display ($WAYLAND_DISPLAY, else $DISPLAY), held until
// the process ends. -1 with one line in `why` when another watcher holds it or it cannot be
// had.
int LockSession(std::string& why);

}  // namespace vt::idle
