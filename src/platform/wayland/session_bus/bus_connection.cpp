// The connection helpers of bus_connection.h, on sd-bus.
//   implements: own session-bus connection, calls without activation and with a time-out,
//               NameHasOwner, name-owner watches, non-blocking reading
//   lacks:      any other bus than the session's (the system bus is not needed)
#include "platform/wayland/session_bus/bus_connection.h"

#include <cerrno>
#include <cstring>

namespace vt::dbus {

namespace {

// The bus's own name doubles as its interface and as the sender in the match rule, because the bus
// itself answers NameHasOwner and emits NameOwnerChanged.
constexpr const char* kBusName = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";

// Prefers the D-Bus error's own name and text, else reads r as an errno of either sign: -110 and
// 110 give the same text.
std::string ErrorText(int r, const sd_bus_error& error) {
    if (error.name && error.message) return std::string(error.name) + ": " + error.message;
    if (error.name) return error.name;
    return std::strerror(r < 0 ? -r : r);
}

}  // namespace

BusPtr OpenSessionBus(std::string& why) {
    sd_bus* bus = nullptr;
    // Opens a fresh connection, not the thread's shared default one, so closing it through BusPtr
    // cuts off no other user.
    int r = sd_bus_open_user(&bus);
    if (r < 0) {
        why = std::string("no session bus: ") + std::strerror(-r);
        return nullptr;
    }
    return BusPtr(bus);
}

MessagePtr NewCall(sd_bus* bus, const char* destination, const char* path, const char* interface,
                   const char* member) {
    sd_bus_message* call = nullptr;
    if (sd_bus_message_new_method_call(bus, &call, destination, path, interface, member) < 0) return nullptr;
    // Activation is on by default in a new call; left on, asking an absent service could launch
    // it.
    sd_bus_message_set_auto_start(call, 0);
    return MessagePtr(call);
}

MessagePtr Call(sd_bus* bus, sd_bus_message* call, std::string& why) {
    // A null from NewCall may be passed straight in, so callers need only one check.
    if (!call) {
        why = "out of memory";
        return nullptr;
    }
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int r = sd_bus_call(bus, call, kCallTimeoutUsec, &error, &reply);
    if (r < 0) why = ErrorText(r, error);
    // Frees the strings ErrorText read, so the text must be copied into why first.
    sd_bus_error_free(&error);
    return MessagePtr(r < 0 ? nullptr : reply);
}

bool NameHasOwner(sd_bus* bus, const char* name) {
    MessagePtr call = NewCall(bus, kBusName, kBusPath, kBusName, "NameHasOwner");
    if (!call || sd_bus_message_append(call.get(), "s", name) < 0) return false;
    std::string why;
    MessagePtr reply = Call(bus, call.get(), why);
    // An int, not a bool: sd-bus writes a full int for "b".
    int owned = 0;
    return reply && sd_bus_message_read(reply.get(), "b", &owned) >= 0 && owned;
}

SlotPtr WatchNameOwner(sd_bus* bus, const std::string& name, sd_bus_message_handler_t handler, void* data,
                       bool async) {
    // arg0 narrows the rule to this one name, so that the bus wakes us for nobody else's.
    std::string rule = std::string("type='signal',sender='") + kBusName + "',path='" + kBusPath +
                       "',interface='" + kBusName + "',member='NameOwnerChanged',arg0='" + name + "'";
    sd_bus_slot* slot = nullptr;
    // The async form returns before the bus confirms the match, so a method handler such as
    // OnInhibit can use it without blocking.
    int r = async ? sd_bus_add_match_async(bus, &slot, rule.c_str(), handler, nullptr, data)
                  : sd_bus_add_match(bus, &slot, rule.c_str(), handler, data);
    // Dropping the slot removes the match, so the caller keeps it as long as it wants signals, and
    // data must live as long.
    return SlotPtr(r < 0 ? nullptr : slot);
}

std::string NewOwner(sd_bus_message* signal) {
    const char *name = nullptr, *before = nullptr, *after = nullptr;
    // Reading moves past all three strings, so a handler that also wants the name must rewind, as
    // OnHolderLeft does.
    if (sd_bus_message_read(signal, "sss", &name, &before, &after) < 0 || !after) return {};
    return after;
}

bool ProcessAll(sd_bus* bus) {
    for (;;) {
        // Each pass handles at most one message and runs its handlers here; 0 means nothing is
        // left to do.
        int r = sd_bus_process(bus, nullptr);
        if (r < 0) return false;
        if (r == 0) return sd_bus_is_open(bus) > 0;
    }
}

}  // namespace vt::dbus
