// The session bus's sources for the idle watcher: GNOME's idle monitor, and what keeps the
// screen awake there (the session manager's idle inhibit, players' org.freedesktop.ScreenSaver
// inhibits). Built with -DVT_DBUS=ON (sd-bus); callers test VT_DBUS.
#pragma once

#include "platform/idle_source.h"

#include <memory>
#include <string>
#include <vector>

namespace vt::dbus {

// GNOME's org.gnome.Mutter.IdleMonitor on the session bus; null (with why) when there is none.
std::unique_ptr<IdleSource> OpenGnomeIdleSource(std::string& why);
// The session bus's inhibits that are there (org.gnome.SessionManager's idle inhibit, an
// org.freedesktop.ScreenSaver inhibit); empty when there is no bus or none is offered.
std::vector<std::unique_ptr<InhibitSource>> OpenSessionInhibits();

}  // namespace vt::dbus
