// velvettide --idle: where the idle time comes from, tried in turn (GNOME's idle monitor on
// the session bus, the Wayland compositor's idle protocols, the X server's MIT-SCREEN-SAVER),
// and what keeps the screen awake beyond them (the session bus's inhibits).
#include "idle_command.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "idle_watcher.h"
#include "platform/running_file.h"
#if VT_X11
#include "platform/x11/hack/hack_idle_source.h"
#endif
#if VT_WAYLAND
#include "platform/wayland/wl_idle_source.h"
#endif
#if VT_DBUS
#include "platform/wayland/session_bus/dbus_idle.h"
#endif

namespace vt::idle {

namespace {

void Complain(const std::string& line) { std::fprintf(stderr, "velvettide: %s\n", line.c_str()); }

// The source of this session; null with the reasons when none answers.
std::unique_ptr<IdleSource> ChooseSource(std::string& why) {
    std::vector<std::string> reasons;
    std::string reason;
#if VT_DBUS
    // GNOME first: mutter offers no idle protocol, and its Xwayland sees only X clients' input.
    if (std::unique_ptr<IdleSource> gnome = vt::dbus::OpenGnomeIdleSource(reason)) return gnome;
    if (!reason.empty()) reasons.push_back(reason);
#endif
#if VT_WAYLAND
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    reason.clear();
    bool reached = false;
    if (std::unique_ptr<IdleSource> protocols = vt::wl::OpenWaylandIdleSource(reason, reached)) return protocols;
    if (!reason.empty() && wayland && *wayland) reasons.push_back(reason);
    // A compositor that answers but counts no idle time for us: its Xwayland would see only
    // what its X clients get, and start a run while the user types elsewhere.
    if (reached) return why = reasons.back(), nullptr;
#endif
#if VT_X11
    reason.clear();
    if (std::unique_ptr<IdleSource> x = vt::hack::OpenX11IdleSource(reason)) return x;
    const char* display = std::getenv("DISPLAY");
    if (display && *display) reasons.push_back(reason);
#endif
    if (reasons.empty()) reasons.push_back("no session to watch: neither $WAYLAND_DISPLAY nor $DISPLAY is set");
    why.clear();
    for (const std::string& r : reasons) why += (why.empty() ? "" : "; ") + r;
    return nullptr;
}

}  // namespace

int RunIdleCommand(unsigned seconds, bool verbose) {
    std::string why;
    const int lock = LockSession(why);
    if (lock < 0) return Complain(why), 1;
    std::unique_ptr<IdleSource> source = ChooseSource(why);
    if (!source) return Complain("no idle time to watch: " + why), 1;
    std::vector<std::unique_ptr<InhibitSource>> inhibits;
#if VT_DBUS
    inhibits = vt::dbus::OpenSessionInhibits();
#endif
    if (verbose) {
        std::string line = "idle time from " + source->Describe();
        for (size_t i = 0; i < inhibits.size(); ++i)
            line += (i == 0 ? "; inhibits from " : ", ") + inhibits[i]->Describe();
        Complain(line);
    }
    const WatchPlan plan{seconds, {RunningFile("/proc/self/exe"), "--full-screen"}};
    const int code = WatchForIdle(*source, inhibits, plan);
    close(lock);
    return code;
}

}  // namespace vt::idle
