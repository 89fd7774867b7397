// The idle watcher's source on X11: the server's own idle time (MIT-SCREEN-SAVER), on a
// connection of the source's own.
#pragma once

#include <memory>
#include <string>

#include "platform/idle_source.h"

namespace vt::hack {

// The server $DISPLAY names. Its idle time counts from the last input or the last reset of
// its screen-saver timer (XResetScreenSaver, `xdg-screensaver reset`, what video players
// do), so a player that resets it keeps the count from running out. Null, with why, when the
// server cannot be reached or has no MIT-SCREEN-SAVER.
std::unique_ptr<IdleSource> OpenX11IdleSource(std::string& why);

}  // namespace vt::hack
