// The org.freedesktop.ScreenSaver inhibit, served by the watcher itself when no desktop service
// holds that name (see screensaver_inhibit.cpp).
#pragma once

#include "platform/idle_source.h"

#include <memory>

namespace vt::dbus {

// Null when there is no session bus, or when another service holds org.freedesktop.ScreenSaver.
std::unique_ptr<InhibitSource> OpenScreenSaverInhibit();

}  // namespace vt::dbus
