// GNOME's session inhibit: org.gnome.SessionManager's IsInhibited with the idle flag, asked
// again whenever an inhibitor is added or removed; and the list of every inhibit the session
// bus offers.
//   implements: IsInhibited(8), InhibitorAdded/InhibitorRemoved, the manager leaving (no
//               inhibit then) and coming back
//   lacks:      the other flags (log-out, user switch, suspend): they do not keep a screen awake
#include "platform/wayland/session_bus/bus_connection.h"
#include "platform/wayland/session_bus/dbus_idle.h"
#include "platform/wayland/session_bus/screensaver_inhibit.h"

namespace vt::dbus {

namespace {

constexpr const char* kManagerName = "org.gnome.SessionManager";
constexpr const char* kManagerPath = "/org/gnome/SessionManager";
constexpr const char* kManagerInterface = "org.gnome.SessionManager";
// GsmInhibitorFlag's "idle": the session should not be marked idle.
constexpr uint32_t kInhibitIdle = 8;

struct SessionInhibitState {
    BusPtr bus;
    SlotPtr addedMatch, removedMatch, ownerMatch;
    bool inhibited = false;
    bool askAgain = false;  // a signal came: IsInhibited may answer otherwise now
    bool managerHere = true;
};

int OnInhibitorChanged(sd_bus_message*, void* data, sd_bus_error*) {
    static_cast<SessionInhibitState*>(data)->askAgain = true;
    return 0;
}

int OnOwnerChanged(sd_bus_message* signal, void* data, sd_bus_error*) {
    auto& s = *static_cast<SessionInhibitState*>(data);
    s.managerHere = !NewOwner(signal).empty();
    s.askAgain = true;
    return 0;
}

// The manager's answer; false (not inhibited) when it cannot be had.
bool AskInhibited(SessionInhibitState& s, bool* answered = nullptr) {
    MessagePtr call = NewCall(s.bus.get(), kManagerName, kManagerPath, kManagerInterface, "IsInhibited");
    if (call && sd_bus_message_append(call.get(), "u", kInhibitIdle) < 0) call.reset();
    std::string why;
    MessagePtr reply = Call(s.bus.get(), call.get(), why);
    int inhibited = 0;
    bool ok = reply && sd_bus_message_read(reply.get(), "b", &inhibited) >= 0;
    if (answered) *answered = ok;
    return ok && inhibited;
}

SlotPtr MatchManagerSignal(SessionInhibitState& s, const char* member) {
    sd_bus_slot* slot = nullptr;
    if (sd_bus_match_signal(s.bus.get(), &slot, kManagerName, kManagerPath, kManagerInterface, member,
                            OnInhibitorChanged, &s) < 0)
        return nullptr;
    return SlotPtr(slot);
}

class SessionManagerInhibit final : public InhibitSource {
public:
    explicit SessionManagerInhibit(std::unique_ptr<SessionInhibitState> state) : m_s(std::move(state)) {}

    std::string Describe() const override {
        return "the session manager's idle inhibit (org.gnome.SessionManager)";
    }
    int Fd() const override { return m_s->bus ? sd_bus_get_fd(m_s->bus.get()) : -1; }
    bool IsInhibited() const override { return m_s->inhibited; }

    bool Dispatch() override {
        SessionInhibitState& s = *m_s;
        bool before = s.inhibited;
        if (!s.bus) return false;
        // Read again after each answer: the call's wait may have queued signals behind it.
        for (;;) {
            if (!ProcessAll(s.bus.get())) {
                // The bus went with the session: nothing holds the screen any more.
                s.inhibited = false;
                s.bus.reset();
                return before;
            }
            if (!s.askAgain) break;
            s.askAgain = false;
            s.inhibited = s.managerHere && AskInhibited(s);
        }
        return s.inhibited != before;
    }

private:
    std::unique_ptr<SessionInhibitState> m_s;
};

std::unique_ptr<InhibitSource> OpenSessionManagerInhibit() {
    std::string why;
    auto s = std::make_unique<SessionInhibitState>();
    s->bus = OpenSessionBus(why);
    if (!s->bus) return nullptr;
    // The matches before the first question, so that no change falls between the two.
    s->addedMatch = MatchManagerSignal(*s, "InhibitorAdded");
    s->removedMatch = MatchManagerSignal(*s, "InhibitorRemoved");
    s->ownerMatch = WatchNameOwner(s->bus.get(), kManagerName, OnOwnerChanged, s.get());
    if (!s->addedMatch || !s->removedMatch || !s->ownerMatch) return nullptr;
    bool answered = false;
    s->inhibited = AskInhibited(*s, &answered);
    if (!answered) return nullptr;
    return std::make_unique<SessionManagerInhibit>(std::move(s));
}

}  // namespace

std::vector<std::unique_ptr<InhibitSource>> OpenSessionInhibits() {
    std::vector<std::unique_ptr<InhibitSource>> sources;
    if (auto manager = OpenSessionManagerInhibit()) sources.push_back(std::move(manager));
    if (auto screenSaver = OpenScreenSaverInhibit()) sources.push_back(std::move(screenSaver));
    return sources;
}

}  // namespace vt::dbus
