// GNOME's idle time: mutter's org.gnome.Mutter.IdleMonitor on the session bus (mutter offers
// no Wayland idle protocol to other clients).
//   implements: the count through AddIdleWatch, the return of input through
//               AddUserActiveWatch, WatchFired, the monitor (or the bus) going away as Gone
//   lacks:      the per-device monitors (only the Core one, all of the seat, is asked)
//
// A watch lives as long as the connection that added it, so the source keeps a connection of
// its own. Mutter counts an idle watch from the last input, so a count that must start now
// (after a run, or after an inhibit) asks for the idle time already past on top, and starts a
// plain watch afresh if input comes in between (a user-active watch tells it).
#include "platform/wayland/session_bus/bus_connection.h"
#include "platform/wayland/session_bus/dbus_idle.h"

#include <algorithm>
#include <vector>

namespace vt::dbus {

namespace {

constexpr const char* kMonitorName = "org.gnome.Mutter.IdleMonitor";
constexpr const char* kMonitorPath = "/org/gnome/Mutter/IdleMonitor/Core";
constexpr const char* kMonitorInterface = "org.gnome.Mutter.IdleMonitor";

// Counting: the idle watch is out (and, when it was lengthened by idle time already past, a
// user-active watch that shortens it again). Idle: reported; a user-active watch waits for
// input. Off: nothing is out.
enum class Phase { Off, Counting, Idle };

struct GnomeIdleState {
    BusPtr bus;
    SlotPtr firedMatch;
    SlotPtr ownerMatch;
    unsigned seconds = 0;
    uint32_t idleWatch = 0;
    uint32_t activeWatch = 0;
    Phase phase = Phase::Off;
    std::vector<uint32_t> fired;  // WatchFired ids, in the order they came
    bool gone = false;
};

int OnWatchFired(sd_bus_message* signal, void* data, sd_bus_error*) {
    uint32_t id = 0;
    if (sd_bus_message_read(signal, "u", &id) >= 0) static_cast<GnomeIdleState*>(data)->fired.push_back(id);
    return 0;
}

int OnOwnerChanged(sd_bus_message* signal, void* data, sd_bus_error*) {
    // Mutter left the bus (or another took its name: the watches went with the old owner).
    static_cast<GnomeIdleState*>(data)->gone = true;
    (void)signal;
    return 0;
}

bool CallForId(GnomeIdleState& s, const char* member, uint64_t intervalMs, uint32_t& id, std::string& why) {
    MessagePtr call = NewCall(s.bus.get(), kMonitorName, kMonitorPath, kMonitorInterface, member);
    if (call && intervalMs && sd_bus_message_append(call.get(), "t", intervalMs) < 0) call.reset();
    MessagePtr reply = Call(s.bus.get(), call.get(), why);
    if (!reply) return false;
    if (sd_bus_message_read(reply.get(), "u", &id) < 0) {
        why = std::string("a bad reply to ") + member;
        return false;
    }
    return true;
}

bool IdleTimeMs(GnomeIdleState& s, uint64_t& ms, std::string& why) {
    MessagePtr call = NewCall(s.bus.get(), kMonitorName, kMonitorPath, kMonitorInterface, "GetIdletime");
    MessagePtr reply = Call(s.bus.get(), call.get(), why);
    if (!reply) return false;
    if (sd_bus_message_read(reply.get(), "t", &ms) < 0) {
        why = "a bad reply to GetIdletime";
        return false;
    }
    return true;
}

void RemoveWatch(GnomeIdleState& s, uint32_t& id) {
    if (!id) return;
    MessagePtr call = NewCall(s.bus.get(), kMonitorName, kMonitorPath, kMonitorInterface, "RemoveWatch");
    if (call && sd_bus_message_append(call.get(), "u", id) >= 0) {
        std::string why;
        Call(s.bus.get(), call.get(), why);  // a watch already gone is no matter
    }
    id = 0;
}

void RemoveAll(GnomeIdleState& s) {
    RemoveWatch(s, s.idleWatch);
    RemoveWatch(s, s.activeWatch);
    s.phase = Phase::Off;
}

bool StartCount(GnomeIdleState& s, std::string& why) {
    RemoveAll(s);
    uint64_t past = 0;
    if (!IdleTimeMs(s, past, why)) return false;
    // Mutter refuses an interval of 0.
    uint64_t interval = std::max<uint64_t>(1, uint64_t{s.seconds} * 1000 + past);
    if (!CallForId(s, "AddIdleWatch", interval, s.idleWatch, why)) return false;
    if (past > 0 && !CallForId(s, "AddUserActiveWatch", 0, s.activeWatch, why)) {
        RemoveAll(s);
        return false;
    }
    s.phase = Phase::Counting;
    return true;
}

class GnomeIdleSource final : public IdleSource {
public:
    explicit GnomeIdleSource(std::unique_ptr<GnomeIdleState> state) : m_s(std::move(state)) {}
    ~GnomeIdleSource() override {
        if (!m_s->gone) RemoveAll(*m_s);
    }

    std::string Describe() const override {
        return "GNOME's idle monitor (org.gnome.Mutter.IdleMonitor on the session bus)";
    }

    bool Arm(unsigned seconds, std::string& why) override {
        m_s->seconds = seconds;
        m_s->fired.clear();
        return StartCount(*m_s, why);
    }

    int Fd() const override { return sd_bus_get_fd(m_s->bus.get()); }

    // One event per call (the watcher calls until None): an Idle and the input after it, read
    // together, are told one after the other.
    Event Dispatch() override {
        GnomeIdleState& s = *m_s;
        std::string why;
        for (;;) {
            // Read again after each answer: a call's wait may have queued signals behind it.
            if (!s.gone && !ProcessAll(s.bus.get())) s.gone = true;
            if (s.gone) return Event::Gone;
            if (s.fired.empty()) return Event::None;
            const uint32_t id = s.fired.front();
            s.fired.erase(s.fired.begin());
            if (s.phase == Phase::Counting && id == s.idleWatch) {
                // Mutter fires an idle watch again after each later idle time: one is enough.
                RemoveAll(s);
                if (!CallForId(s, "AddUserActiveWatch", 0, s.activeWatch, why)) return Event::Gone;
                s.phase = Phase::Idle;
                return Event::Idle;
            }
            if (s.phase == Phase::Counting && id == s.activeWatch) {
                // Input before the lengthened count ran out: from now on the last input counts.
                s.activeWatch = 0;
                RemoveWatch(s, s.idleWatch);
                if (!CallForId(s, "AddIdleWatch", uint64_t{s.seconds} * 1000, s.idleWatch, why)) return Event::Gone;
            } else if (s.phase == Phase::Idle && id == s.activeWatch) {
                s.activeWatch = 0;
                s.phase = Phase::Off;
                return Event::Active;
            }
        }
    }

private:
    std::unique_ptr<GnomeIdleState> m_s;
};

}  // namespace

std::unique_ptr<IdleSource> OpenGnomeIdleSource(std::string& why) {
    auto s = std::make_unique<GnomeIdleState>();
    s->bus = OpenSessionBus(why);
    if (!s->bus) return nullptr;
    // The signal's match first, so that no WatchFired of ours can come before it.
    sd_bus_slot* slot = nullptr;
    if (sd_bus_match_signal(s->bus.get(), &slot, kMonitorName, kMonitorPath, kMonitorInterface, "WatchFired",
                            OnWatchFired, s.get()) < 0) {
        why = "the session bus refused a match for the idle monitor's signal";
        return nullptr;
    }
    s->firedMatch.reset(slot);
    s->ownerMatch = WatchNameOwner(s->bus.get(), kMonitorName, OnOwnerChanged, s.get());
    if (!s->ownerMatch) {
        why = "the session bus refused a match for the idle monitor's owner";
        return nullptr;
    }
    uint64_t ms = 0;
    if (!IdleTimeMs(*s, ms, why)) {
        why = "no GNOME idle monitor on the session bus (" + why + ")";
        return nullptr;
    }
    return std::make_unique<GnomeIdleSource>(std::move(s));
}

}  // namespace vt::dbus
