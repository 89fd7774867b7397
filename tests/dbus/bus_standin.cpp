// vt-test-bus-standin: small stand-ins, on the session bus, for the desktop services the idle
// watcher asks, so that its sources can be tested without a desktop.
//   --idle-monitor      mutter's org.gnome.Mutter.IdleMonitor (Core): GetIdletime,
//                       AddIdleWatch, AddUserActiveWatch, RemoveWatch, and WatchFired sent when
//                       the test says so (example.VelvetTide.TestMonitor: SetIdletime, Fire,
//                       Watches)
//   --session-manager   org.gnome.SessionManager: Inhibit, Uninhibit, IsInhibited, and
//                       InhibitorAdded/InhibitorRemoved; an inhibit lasts until Uninhibit (a
//                       test's dbus-send leaves the bus at once)
// It prints "ready" once its names are taken and serves until the bus goes or SIGTERM.
#include <systemd/sd-bus.h>

#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

namespace {

// The handler does nothing but set this flag, and the loop in main reads it between waits.
volatile sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

constexpr const char* kMonitorPath = "/org/gnome/Mutter/IdleMonitor/Core";
constexpr const char* kMonitorInterface = "org.gnome.Mutter.IdleMonitor";
constexpr const char* kManagerPath = "/org/gnome/SessionManager";
constexpr const char* kManagerInterface = "org.gnome.SessionManager";

struct Standin {
    // Stands still between SetIdletime calls, so a test reads back exactly what it set.
    uint64_t idleTimeMs = 0;
    // Shared by watch ids and inhibit cookies. It is raised before use, so the first one is 1, and
    // a removed id is not handed out again.
    uint32_t lastId = 0;
    std::map<uint32_t, uint64_t> watches;   // id -> interval in ms, 0 for a user-active watch
    std::map<uint32_t, uint32_t> inhibits;  // cookie -> flags
};

// `data` is the pointer main gave with each vtable, so all handlers work on the same Standin.
Standin& Of(void* data) { return *static_cast<Standin*>(data); }

int GetIdletime(sd_bus_message* m, void* data, sd_bus_error*) {
    return sd_bus_reply_method_return(m, "t", Of(data).idleTimeMs);
}
// A negative return from a handler makes sd-bus answer the call with an error, which is why failed
// reads are simply passed on.
int AddIdleWatch(sd_bus_message* m, void* data, sd_bus_error* error) {
    uint64_t interval = 0;
    int r = sd_bus_message_read(m, "t", &interval);
    if (r < 0) return r;
    // Zero has to be refused here because in the map it marks a user-active watch.
    if (interval == 0) return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "Invalid interval");
    Of(data).watches[++Of(data).lastId] = interval;
    return sd_bus_reply_method_return(m, "u", Of(data).lastId);
}
int AddUserActiveWatch(sd_bus_message* m, void* data, sd_bus_error*) {
    Of(data).watches[++Of(data).lastId] = 0;
    return sd_bus_reply_method_return(m, "u", Of(data).lastId);
}
// An id that is not in the map is erased without effect and still gets a normal reply.
int RemoveWatch(sd_bus_message* m, void* data, sd_bus_error*) {
    uint32_t id = 0;
    int r = sd_bus_message_read(m, "u", &id);
    if (r < 0) return r;
    Of(data).watches.erase(id);
    return sd_bus_reply_method_return(m, "");
}
int SetIdletime(sd_bus_message* m, void* data, sd_bus_error*) {
    int r = sd_bus_message_read(m, "t", &Of(data).idleTimeMs);
    return r < 0 ? r : sd_bus_reply_method_return(m, "");
}
// As mutter does: a user-active watch is gone once it fired, an idle watch stays.
int Fire(sd_bus_message* m, void* data, sd_bus_error*) {
    uint32_t id = 0;
    int r = sd_bus_message_read(m, "u", &id);
    if (r < 0) return r;
    auto it = Of(data).watches.find(id);
    // With watches {1: 2000, 2: 0}, firing 1 leaves both in place and firing 2 leaves {1: 2000}.
    // An unknown id changes nothing, but its signal is still sent.
    if (it != Of(data).watches.end() && it->second == 0) Of(data).watches.erase(it);
    r = sd_bus_emit_signal(sd_bus_message_get_bus(m), kMonitorPath, kMonitorInterface, "WatchFired", "u", id);
    return r < 0 ? r : sd_bus_reply_method_return(m, "");
}
// Once a step fails, `r` stays negative and the remaining steps are skipped down to the release of
// the reply. With no watches the answer is an empty array.
int Watches(sd_bus_message* m, void* data, sd_bus_error*) {
    sd_bus_message* reply = nullptr;
    int r = sd_bus_message_new_method_return(m, &reply);
    if (r >= 0) r = sd_bus_message_open_container(reply, 'a', "(ut)");
    for (const auto& [id, interval] : Of(data).watches)
        if (r >= 0) r = sd_bus_message_append(reply, "(ut)", id, interval);
    if (r >= 0) r = sd_bus_message_close_container(reply);
    if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
    // Reached on success and failure alike: sending takes its own reference, and unref accepts
    // null.
    sd_bus_message_unref(reply);
    return r;
}

// Cookie 3 gives ".../Inhibitor3". The path only appears in the signals; no object is registered
// under it.
std::string InhibitorPath(uint32_t cookie) { return "/org/gnome/SessionManager/Inhibitor" + std::to_string(cookie); }

int Inhibit(sd_bus_message* m, void* data, sd_bus_error*) {
    const char *app = nullptr, *reason = nullptr;
    uint32_t xid = 0, flags = 0;
    // The strings belong to the message and must not be freed. Of the four arguments only the
    // flags are kept.
    int r = sd_bus_message_read(m, "susu", &app, &xid, &reason, &flags);
    if (r < 0) return r;
    uint32_t cookie = ++Of(data).lastId;
    Of(data).inhibits[cookie] = flags;
    // The reply goes out before the signal, so the caller knows its cookie when InhibitorAdded
    // arrives.
    r = sd_bus_reply_method_return(m, "u", cookie);
    if (r >= 0)
        r = sd_bus_emit_signal(sd_bus_message_get_bus(m), kManagerPath, kManagerInterface, "InhibitorAdded", "o",
                               InhibitorPath(cookie).c_str());
    return r;
}
int Uninhibit(sd_bus_message* m, void* data, sd_bus_error*) {
    uint32_t cookie = 0;
    int r = sd_bus_message_read(m, "u", &cookie);
    if (r < 0) return r;
    // An unknown cookie, or one given back twice, gets a normal reply but no InhibitorRemoved.
    bool had = Of(data).inhibits.erase(cookie) > 0;
    r = sd_bus_reply_method_return(m, "");
    if (r >= 0 && had)
        r = sd_bus_emit_signal(sd_bus_message_get_bus(m), kManagerPath, kManagerInterface, "InhibitorRemoved", "o",
                               InhibitorPath(cookie).c_str());
    return r;
}
int IsInhibited(sd_bus_message* m, void* data, sd_bus_error*) {
    uint32_t flags = 0;
    int r = sd_bus_message_read(m, "u", &flags);
    if (r < 0) return r;
    // An int, not a bool, because sd-bus takes a "b" argument as an int.
    int inhibited = 0;
    // One shared bit is enough: held flags 12 answer true to a query of 8 or 4, and false to 1. A
    // query of 0 is false whatever is held.
    for (const auto& [cookie, held] : Of(data).inhibits) inhibited |= (held & flags) != 0;
    return sd_bus_reply_method_return(m, "b", inhibited);
}

// The signatures must agree with the strings the handlers read and reply with. sd-bus keeps a
// pointer to the table, so it has to outlive the connection.
const sd_bus_vtable kMonitor[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("GetIdletime", "", "t", GetIdletime, 0),
    SD_BUS_METHOD("AddIdleWatch", "t", "u", AddIdleWatch, 0),
    SD_BUS_METHOD("AddUserActiveWatch", "", "u", AddUserActiveWatch, 0),
    SD_BUS_METHOD("RemoveWatch", "u", "", RemoveWatch, 0),
    SD_BUS_SIGNAL("WatchFired", "u", 0),
    SD_BUS_VTABLE_END};
// A second interface on the monitor's own object path, so a test steers the same state that the
// watcher sees.
const sd_bus_vtable kTestMonitor[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("SetIdletime", "t", "", SetIdletime, 0),
    SD_BUS_METHOD("Fire", "u", "", Fire, 0),
    SD_BUS_METHOD("Watches", "", "a(ut)", Watches, 0),
    SD_BUS_VTABLE_END};
const sd_bus_vtable kManager[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Inhibit", "susu", "u", Inhibit, 0),
    SD_BUS_METHOD("Uninhibit", "u", "", Uninhibit, 0),
    SD_BUS_METHOD("IsInhibited", "u", "b", IsInhibited, 0),
    SD_BUS_SIGNAL("InhibitorAdded", "o", 0),
    SD_BUS_SIGNAL("InhibitorRemoved", "o", 0),
    SD_BUS_VTABLE_END};

// sd-bus returns negative errno values, hence the sign change for strerror. The result is main's
// exit status.
int Fail(const char* what, int r) {
    fprintf(stderr, "vt-test-bus-standin: %s: %s\n", what, strerror(-r));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    bool monitor = false, manager = false;
    // Both options may be given together; anything else is ignored.
    for (int i = 1; i < argc; ++i) {
        monitor |= strcmp(argv[i], "--idle-monitor") == 0;
        manager |= strcmp(argv[i], "--session-manager") == 0;
    }
    signal(SIGTERM, OnSignal);
    signal(SIGINT, OnSignal);
    sd_bus* bus = nullptr;
    // Uses DBUS_SESSION_BUS_ADDRESS when it is set, which is how a test points this process at its
    // private bus.
    int r = sd_bus_open_user(&bus);
    if (r < 0) return Fail("session bus", r);
    // The vtables registered below hold its address, so it must live until the bus is released at
    // the end.
    Standin standin;
    if (monitor) {
        // The objects come before the name, so a client that sees the name can already call them.
        // With flags 0 the request fails if the name is taken, instead of queueing for it.
        if ((r = sd_bus_add_object_vtable(bus, nullptr, kMonitorPath, kMonitorInterface, kMonitor, &standin)) < 0 ||
            (r = sd_bus_add_object_vtable(bus, nullptr, kMonitorPath, "example.VelvetTide.TestMonitor", kTestMonitor,
                                          &standin)) < 0 ||
            (r = sd_bus_request_name(bus, "org.gnome.Mutter.IdleMonitor", 0)) < 0)
            return Fail("idle monitor", r);
    }
    if (manager) {
        if ((r = sd_bus_add_object_vtable(bus, nullptr, kManagerPath, kManagerInterface, kManager, &standin)) < 0 ||
            (r = sd_bus_request_name(bus, "org.gnome.SessionManager", 0)) < 0)
            return Fail("session manager", r);
    }
    printf("ready\n");
    // Stdout is fully buffered on a pipe; without the flush the starter would go on waiting for
    // the line.
    fflush(stdout);
    while (!g_stop) {
        r = sd_bus_process(bus, nullptr);
        if (r < 0) break;
        // Messages may already be read into the connection's own queue, where poll cannot see
        // them, so processing repeats until nothing is left.
        if (r > 0) continue;
        struct pollfd fd = {sd_bus_get_fd(bus), POLLIN, 0};
        // A signal landing just after the check of g_stop does not interrupt this poll; the 200 ms
        // limit bounds that delay.
        poll(&fd, 1, 200);
    }
    sd_bus_flush_close_unref(bus);
    return 0;
}
