// The idle watcher's source on a Wayland compositor: its idle protocols, on a connection of
// the source's own (the watcher draws nothing, so it needs nothing else of the compositor).
#pragma once

#include <memory>
#include <string>

#include "platform/idle_source.h"

namespace vt::wl {

// ext-idle-notify-v1 where the compositor offers it (kwin), else org_kde_kwin_idle (sway 1.7);
// both count an idle inhibitor (a video player's) as input. Null, with why, when
// $WAYLAND_DISPLAY names no compositor we reach, or it offers neither protocol or no seat;
// `reached` tells these apart (true: a compositor answered).
std::unique_ptr<IdleSource> OpenWaylandIdleSource(std::string& why, bool& reached);

}  // namespace vt::wl
