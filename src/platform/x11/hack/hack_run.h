// velvettide on an X server: the one call that runs the display mode there, as
// wl::RunOnCompositor runs it on a Wayland compositor (wl_hack.h).
//
//   implements: the window the options name (hack_window), or for --full-screen our own over
//               the whole screen that any input ends (hack_cover); the frames drawn for its size
//               (hack_frames), paced to the refresh period of the RandR mode in force (60 Hz
//               when it says none), one loop from the first frame to the end; the ends: the
//               window destroyed (how a daemon ends a hack: a failed request on a window that
//               is gone), closed, q or Escape in our own, a buffer that cannot be had (exit 1,
//               one line); a lost server connection (exit 1, one line, at once)
//   lacks:      any clean-up for quit signals (there is nothing to put back: no mode, no
//               grab; the caller ends the process on them); the display's own vertical blank
#pragma once

#include <optional>
#include <string>

#include "app/hack_options.h"
#include "settings/saver_settings.h"

namespace vt::hack {

// Draws `settings` where `options` say, on the X server $DISPLAY names, until the run ends
// (each call a run of its own: it opens its connection and closes it again). Nothing when no
// X server can be reached: the caller may try another desktop. Otherwise the exit code: 0
// when it ended as asked, 1 or 2 (a window that cannot be used) with one line on stderr.
std::optional<int> RunOnXServer(const HackOptions& options, const SaverSettings& settings);

// The line for a display that cannot be opened: which one was asked for.
std::string NoXServerText();

}  // namespace vt::hack
