// Players' inhibits through org.freedesktop.ScreenSaver (Inhibit/UnInhibit, what browsers and
// video players call), served by the watcher itself.
//   implements: the name on the session bus (only when nobody holds it), Inhibit, UnInhibit,
//               a player's cookies dropped when it leaves the bus, GetActive,
//               SimulateUserActivity (accepted, nothing more), on /org/freedesktop/ScreenSaver
//               and /ScreenSaver (players use either)
//   lacks:      reading another service's inhibits: where a desktop's own service holds the
//               name (KDE's, GNOME's settings-daemon proxy), that service answers the players
//               and folds their inhibits into the desktop's own idle reckoning, and the API has
//               no call to ask it what it holds
#include "platform/wayland/session_bus/screensaver_inhibit.h"

#include "platform/wayland/session_bus/bus_connection.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vt::dbus {

namespace {

constexpr const char* kServiceName = "org.freedesktop.ScreenSaver";
constexpr const char* kInterface = "org.freedesktop.ScreenSaver";
constexpr const char* kPaths[] = {"/org/freedesktop/ScreenSaver", "/ScreenSaver"};

struct ScreenSaverState;

// A holder of cookies: the watch on its leaving, and the question whether it is still there
// (it may have left before the watch was in place).
struct Holder {
    ScreenSaverState* state = nullptr;
    std::string name;
    SlotPtr leaving, stillThere;
};

struct ScreenSaverState {
    BusPtr bus;
    std::vector<SlotPtr> objects;
    std::map<uint32_t, std::string> cookies;                 // cookie -> the unique name that holds it
    std::map<std::string, std::unique_ptr<Holder>> holders;  // by unique name
    std::vector<std::string> left;                           // holders gone since the last Dispatch
    uint32_t lastCookie = 0;
};

ScreenSaverState& StateOf(void* data) { return *static_cast<ScreenSaverState*>(data); }

int OnHolderLeft(sd_bus_message* signal, void* data, sd_bus_error*) {
    const char* name = nullptr;
    if (NewOwner(signal).empty() && sd_bus_message_rewind(signal, 1) >= 0 &&
        sd_bus_message_read(signal, "s", &name) >= 0 && name)
        StateOf(data).left.push_back(name);
    return 0;
}

// The bus's answer to GetNameOwner, asked after the watch on the holder's leaving: the bus
// handles both in order, so an error here means the holder left before the watch was there.
int OnOwnerAnswer(sd_bus_message* reply, void* data, sd_bus_error*) {
    Holder& holder = *static_cast<Holder*>(data);
    if (sd_bus_message_is_method_error(reply, nullptr)) holder.state->left.push_back(holder.name);
    return 0;
}

int OnInhibit(sd_bus_message* call, void* data, sd_bus_error* error) {
    ScreenSaverState& s = StateOf(data);
    const char *application = nullptr, *reason = nullptr;
    int r = sd_bus_message_read(call, "ss", &application, &reason);
    if (r < 0) return r;
    const char* sender = sd_bus_message_get_sender(call);
    if (!sender) return sd_bus_error_set(error, SD_BUS_ERROR_ACCESS_DENIED, "no sender");
    if (!s.holders.count(sender)) {
        // Asked of the bus without waiting for its answers: a method handler must not block.
        auto holder = std::make_unique<Holder>();
        holder->state = &s;
        holder->name = sender;
        holder->leaving = WatchNameOwner(s.bus.get(), sender, OnHolderLeft, &s, true);
        sd_bus_slot* asked = nullptr;
        if (holder->leaving &&
            sd_bus_call_method_async(s.bus.get(), &asked, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus", "GetNameOwner", OnOwnerAnswer, holder.get(), "s",
                                     sender) >= 0)
            holder->stillThere.reset(asked);
        if (!holder->stillThere) return sd_bus_error_set(error, SD_BUS_ERROR_NO_MEMORY, "no watch on the caller");
        s.holders.emplace(sender, std::move(holder));
    }
    do {
        ++s.lastCookie;
    } while (s.lastCookie == 0 || s.cookies.count(s.lastCookie));
    s.cookies.emplace(s.lastCookie, sender);
    return sd_bus_reply_method_return(call, "u", s.lastCookie);
}

int OnUnInhibit(sd_bus_message* call, void* data, sd_bus_error*) {
    ScreenSaverState& s = StateOf(data);
    uint32_t cookie = 0;
    int r = sd_bus_message_read(call, "u", &cookie);
    if (r < 0) return r;
    const char* sender = sd_bus_message_get_sender(call);
    // Only the holder may take its own inhibit back; an unknown cookie is no error (players
    // take theirs back twice).
    auto it = s.cookies.find(cookie);
    if (it != s.cookies.end() && sender && it->second == sender) s.cookies.erase(it);
    return sd_bus_reply_method_return(call, "");
}

int OnGetActive(sd_bus_message* call, void*, sd_bus_error*) {
    return sd_bus_reply_method_return(call, "b", 0);
}

int OnSimulateUserActivity(sd_bus_message* call, void*, sd_bus_error*) {
    return sd_bus_reply_method_return(call, "");
}

const sd_bus_vtable kVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Inhibit", "ss", "u", OnInhibit, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("UnInhibit", "u", "", OnUnInhibit, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetActive", "", "b", OnGetActive, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SimulateUserActivity", "", "", OnSimulateUserActivity, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END};

void DropLeftHolders(ScreenSaverState& s) {
    for (const std::string& name : s.left) {
        s.holders.erase(name);
        std::erase_if(s.cookies, [&](const auto& cookie) { return cookie.second == name; });
    }
    s.left.clear();
}

class ScreenSaverInhibit final : public InhibitSource {
public:
    explicit ScreenSaverInhibit(std::unique_ptr<ScreenSaverState> state) : m_s(std::move(state)) {}

    std::string Describe() const override {
        return "players' org.freedesktop.ScreenSaver inhibits (served by this watcher)";
    }
    int Fd() const override { return m_s->bus ? sd_bus_get_fd(m_s->bus.get()) : -1; }
    bool IsInhibited() const override { return !m_s->cookies.empty(); }

    bool Dispatch() override {
        ScreenSaverState& s = *m_s;
        if (!s.bus) return false;
        bool before = IsInhibited();
        if (!ProcessAll(s.bus.get())) {
            s.cookies.clear();
            s.holders.clear();
            s.objects.clear();
            s.bus.reset();
        } else {
            DropLeftHolders(s);
        }
        return IsInhibited() != before;
    }

private:
    std::unique_ptr<ScreenSaverState> m_s;
};

}  // namespace

std::unique_ptr<InhibitSource> OpenScreenSaverInhibit() {
    std::string why;
    auto s = std::make_unique<ScreenSaverState>();
    s->bus = OpenSessionBus(why);
    if (!s->bus) return nullptr;
    for (const char* path : kPaths) {
        sd_bus_slot* slot = nullptr;
        if (sd_bus_add_object_vtable(s->bus.get(), &slot, path, kInterface, kVtable, s.get()) < 0) return nullptr;
        s->objects.emplace_back(slot);
    }
    // Flags 0: neither queued nor taken from its holder. A desktop's own service keeps it.
    if (sd_bus_request_name(s->bus.get(), kServiceName, 0) < 0) return nullptr;
    return std::make_unique<ScreenSaverInhibit>(std::move(s));
}

}  // namespace vt::dbus
