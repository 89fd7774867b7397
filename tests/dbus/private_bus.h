// A session bus of a test's own (dbus-daemon with a minimal configuration: no service files,
// so nothing is started by activation) and the stand-ins served on it (vt-test-bus-standin).
// Each child dies with the test process; the destructors end them.
#pragma once

#include "support/temp_dir.h"

#include <systemd/sd-bus.h>

#include <functional>
#include <string>

namespace vt::test {

// Calls `done` until it holds, waiting on `fd` between calls; false after `timeoutMs`.
bool PollUntil(int fd, const std::function<bool()>& done, int timeoutMs);

// A child process with its stdout read up to its first line ("ready", the bus's address).
class Child {
public:
    Child() = default;
    Child(const std::vector<std::string>& argv, const std::string& busAddress);
    ~Child() { Kill(); }
    Child(Child&& other) noexcept : m_pid(other.m_pid), m_firstLine(std::move(other.m_firstLine)) { other.m_pid = -1; }
    Child& operator=(Child&& other) noexcept;

    bool Started() const { return m_pid > 0 && !m_firstLine.empty(); }
    const std::string& FirstLine() const { return m_firstLine; }
    // SIGTERM and reaped (SIGKILL when `hard`).
    void Kill(bool hard = false);

private:
    int m_pid = -1;
    std::string m_firstLine;
};

class PrivateBus {
public:
    PrivateBus();
    bool Ok() const { return !m_address.empty(); }
    const std::string& Address() const { return m_address; }
    void Stop() { m_daemon.Kill(true); }
    // A stand-in with the given options ("--idle-monitor", "--session-manager"), once ready.
    Child StartStandin(const std::vector<std::string>& options) const;
    // A client connection of the test's own; null when the bus cannot be reached.
    sd_bus* Connect() const;

private:
    TempDir m_dir{"vt-bus"};
    Child m_daemon;
    std::string m_address;
};

}  // namespace vt::test
