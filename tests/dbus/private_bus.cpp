#include "dbus/private_bus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

namespace vt::test {

namespace {

// Anyone may own any name and talk to anyone: the bus is the test's alone.
constexpr const char* kConfig = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=@DIR@</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

}  // namespace

// The condition is tested before the clock, so it runs at least once, even with a time-out of 0,
// and once more after the last wait.
bool PollUntil(int fd, const std::function<bool()>& done, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (done()) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        struct pollfd ready = {fd, POLLIN, 0};
        // The wait may take all the time left, so a change that brings no input on `fd` is noticed
        // only at the deadline.
        poll(&ready, 1, int(left.count()));
    }
}

Child::Child(const std::vector<std::string>& argv, const std::string& busAddress) {
    int out[2];
    // Close-on-exec keeps both ends out of any program started; only the copy made on descriptor 1
    // survives the exec.
    if (pipe2(out, O_CLOEXEC) != 0) return;
    pid_t parent = getpid();
    m_pid = fork();
    if (m_pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal covers only a parent that dies after the prctl call. A changed parent
        // id shows that it died before.
        if (getppid() != parent) _exit(127);
        dup2(out[1], 1);
        if (!busAddress.empty()) setenv("DBUS_SESSION_BUS_ADDRESS", busAddress.c_str(), 1);
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        // execv does not search PATH, so the first argument must be a path.
        execv(args[0], args.data());
        // _exit skips the exit handlers and buffered output copied from the test process. The
        // parent then reads an empty first line, and Started() is false.
        _exit(127);
    }
    // While the parent held this end open, a child that died early would never give end of file,
    // and the read would hang.
    close(out[1]);
    // The first line, however long the child takes (it ends the line or dies).
    char c;
    while (m_pid > 0 && read(out[0], &c, 1) == 1 && c != '\n') m_firstLine += c;
    close(out[0]);
}

Child& Child::operator=(Child&& other) noexcept {
    if (this != &other) {
        Kill();
        m_pid = other.m_pid;
        m_firstLine = std::move(other.m_firstLine);
        // Otherwise the destructor of `other` would kill the process just taken over.
        other.m_pid = -1;
    }
    return *this;
}

void Child::Kill(bool hard) {
    // Also keeps kill() from getting 0 or -1, which would signal a whole group or every process it
    // may reach.
    if (m_pid <= 0) return;
    kill(m_pid, hard ? SIGKILL : SIGTERM);
    // Blocks until the child has ended; after that its id may be reused, so it is forgotten.
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

PrivateBus::PrivateBus() {
    std::string config = kConfig;
    config.replace(config.find("@DIR@"), 5, m_dir.Path().string());
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // daemon reads it.
    std::ofstream(m_dir.File("bus.conf")) << config;
    // Without forking, the daemon keeps the process id that Child holds and kills.
    m_daemon = Child({VT_DBUS_DAEMON, "--config-file=" + m_dir.File("bus.conf"), "--nofork",
                      "--nopidfile", "--print-address=1"},
                     "");
    if (m_daemon.Started()) m_address = m_daemon.FirstLine();
}

Child PrivateBus::StartStandin(const std::vector<std::string>& options) const {
    std::vector<std::string> argv{VT_TEST_BUS_STANDIN};
    argv.insert(argv.end(), options.begin(), options.end());
    return Child(argv, m_address);
}

sd_bus* PrivateBus::Connect() const {
    sd_bus* bus = nullptr;
    if (sd_bus_new(&bus) < 0) return nullptr;
    // Being a bus client makes sd-bus register with the daemon, and it must be set before the
    // start. The caller owns the connection returned.
    if (sd_bus_set_address(bus, m_address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 ||
        sd_bus_start(bus) < 0) {
        sd_bus_unref(bus);
        return nullptr;
    }
    return bus;
}

}  // namespace vt::test
