// What every source on the session bus shares: a connection of its own (GNOME's idle watches
// and a player's cookies live as long as the connection that made them), calls that never
// start a service by activation and give up after a few seconds, and reading without blocking.
#pragma once

#include <systemd/sd-bus.h>

#include <cstdint>
#include <memory>
#include <string>

namespace vt::dbus {

struct BusClose {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct SlotFree {
    void operator()(sd_bus_slot* slot) const { sd_bus_slot_unref(slot); }
};
struct MessageFree {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using BusPtr = std::unique_ptr<sd_bus, BusClose>;
using SlotPtr = std::unique_ptr<sd_bus_slot, SlotFree>;
using MessagePtr = std::unique_ptr<sd_bus_message, MessageFree>;

// A desktop answers in milliseconds; a hung one must not hold the watcher for long.
constexpr uint64_t kCallTimeoutUsec = 5'000'000;

// A new connection to the session bus ($DBUS_SESSION_BUS_ADDRESS, else the runtime folder's
// `bus`); null with why.
BusPtr OpenSessionBus(std::string& why);

// A method call to `destination` that does not ask the bus to start it.
MessagePtr NewCall(sd_bus* bus, const char* destination, const char* path, const char* interface,
                   const char* member);
// Sends `call` and waits for its reply; null with why (the error's own name and text).
MessagePtr Call(sd_bus* bus, sd_bus_message* call, std::string& why);

// Whether `name` has an owner on the bus now.
bool NameHasOwner(sd_bus* bus, const char* name);

// Calls `handler(unique new owner)` whenever `name` changes hands ("" when it went).
SlotPtr WatchNameOwner(sd_bus* bus, const std::string& name, sd_bus_message_handler_t handler, void* data,
                       bool async = false);
// The new owner in a NameOwnerChanged signal; empty when there is none (or the signal is bad).
std::string NewOwner(sd_bus_message* signal);

// Handles every message that has come in, without waiting; false once the connection is gone.
bool ProcessAll(sd_bus* bus);

}  // namespace vt::dbus
