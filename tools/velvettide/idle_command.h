// velvettide --idle SECONDS: the session's idle source chosen, the one watcher of the
// session made sure of, and the watch run with the full-screen display mode as its run.
#pragma once

namespace vt::idle {

// The whole command; the process's exit code. `verbose`: one line on stderr names the
// source chosen.
int RunIdleCommand(unsigned seconds, bool verbose);

}  // namespace vt::idle
