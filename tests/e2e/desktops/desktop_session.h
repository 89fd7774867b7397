// A desktop compositor of its own for the end-to-end tests of the idle watcher: the compositor
// inside `dbus-run-session` (as a desktop's login starts it), on its headless or virtual
// output, with a runtime folder of its own, and a connection of the test's own to that session
// bus (input, pictures and stand-in services go through it). MutterSession and KwinSession
// build on it.
//
// The compositor is started through a small shell that writes the bus's address and its own
// process id before it becomes the compositor: killing the compositor ends dbus-run-session,
// which ends the bus, as a session's end does. Everything started here dies with the test
// process (the compositor through setpriv's parent-death signal).
#pragma once

#include "harness.h"
#include "screen_picture.h"

#include <systemd/sd-bus.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace vt::e2e {

using Environment = std::vector<std::pair<std::string, std::string>>;

class DesktopSession {
public:
    struct Options {
        std::vector<std::string> compositor;  // argv; the first a path or a name on PATH
        Environment environment;              // for the compositor only
        std::string socket;                   // the Wayland socket's name it makes
        std::vector<std::string> busNames;    // waited for on the bus before Ok()
    };
    explicit DesktopSession(const Options& options);
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    bool Ok() const { return m_error.empty(); }
    const std::string& Error() const { return m_error; }
    void Fail(const std::string& why) {
        if (m_error.empty()) m_error = why;
    }

    const std::filesystem::path& RuntimeDir() const { return m_runtimeDir; }
    const std::string& BusAddress() const { return m_busAddress; }
    sd_bus* Bus() const { return m_bus; }
    // XDG_RUNTIME_DIR, WAYLAND_DISPLAY, DBUS_SESSION_BUS_ADDRESS, and an empty DISPLAY, so that
    // no other X server is reached by mistake.
    Environment ClientEnvironment() const;
    // A client of the session, with ClientEnvironment() and `environment` over the test's own.
    Process StartClient(const std::vector<std::string>& argv, const Environment& environment = {},
                        const std::string& stderrPath = "") const;

    pid_t CompositorPid() const { return m_compositorPid; }
    bool CompositorRunning() const;
    // The compositor ends now (SIGKILL when `hard`), and the session's bus with it.
    void KillCompositor(bool hard);
    // The log of the compositor and the bus, for a failure's message.
    std::string LogTail() const;

    // Handles what came in on the test's connection (signals it waits for), without blocking.
    void ProcessBus() const;

private:
    std::filesystem::path m_runtimeDir;
    std::string m_socket;
    std::string m_busAddress;
    std::string m_error;
    pid_t m_compositorPid = -1;
    Process m_runSession;
    sd_bus* m_bus = nullptr;
};

// Helpers for a test's own calls on the session bus.
namespace bus {
// Appends an empty a{sv}.
int AppendNoOptions(sd_bus_message* message);
// A method call and its reply (owned by the caller: sd_bus_message_unref); null with why.
sd_bus_message* Call(sd_bus* bus, sd_bus_message* call, std::string& why);
// A new method call message.
sd_bus_message* NewCall(sd_bus* bus, const char* destination, const char* path, const char* interface,
                        const char* member);
}  // namespace bus

}  // namespace vt::e2e
