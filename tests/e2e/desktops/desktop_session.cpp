/*
 * Runs a compositor on a private session bus inside a temporary runtime folder, and starts clients
 * that see only that session. The constructor launches dbus-run-session, whose shell wrapper
 * leaves the bus address and compositor pid as files in the folder; these are read back to connect
 * to the bus and later to signal the compositor. Each step needs the one before it, so a failed
 * start calls Fail and returns early, and the destructor copes with whatever was reached. The bus
 * helpers build and send single calls.
 */
#include "desktop_session.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace vt::e2e {

namespace {

// Writes the bus's address and its own pid, then becomes the compositor, which dies with
// dbus-run-session (setpriv --pdeathsig), as dbus-run-session dies with the test.
constexpr const char* kWrapper =
    "printf '%s\\n' \"$DBUS_SESSION_BUS_ADDRESS\" > \"$VT_SESSION_DIR/bus.tmp\" && "
    "mv \"$VT_SESSION_DIR/bus.tmp\" \"$VT_SESSION_DIR/bus.address\" && "
    "echo $$ > \"$VT_SESSION_DIR/compositor.pid\" && exec setpriv --pdeathsig KILL \"$@\"";

std::string ReadLine(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace

DesktopSession::DesktopSession(const Options& options) : m_socket(options.socket) {
    char pattern[] = "/tmp/vt-desktop-XXXXXX";
    if (!mkdtemp(pattern)) {
        Fail("no runtime folder");
        return;
    }
    m_runtimeDir = pattern;  // mode 0700, the test's own
    // The last "sh" becomes $0 of the wrapper script, so the compositor's program and arguments
    // arrive whole as "$@". Without it the program's name would be lost.
    std::vector<std::string> argv{"dbus-run-session", "--", "sh", "-c", kWrapper, "sh"};
    argv.insert(argv.end(), options.compositor.begin(), options.compositor.end());
    Process::Options processOptions;
    processOptions.environment = options.environment;
    processOptions.environment.emplace_back("XDG_RUNTIME_DIR", m_runtimeDir.string());
    processOptions.environment.emplace_back("VT_SESSION_DIR", m_runtimeDir.string());
    processOptions.environment.emplace_back("DISPLAY", "");
    processOptions.environment.emplace_back("WAYLAND_DISPLAY", "");
    processOptions.stdoutPath = (m_runtimeDir / "session.log").string();
    processOptions.stderrPath = processOptions.stdoutPath;
    m_runSession = Process(argv, processOptions);
    if (!m_runSession.Started()) {
        Fail("dbus-run-session cannot be started");
        return;
    }
    // A compositor's first start may read its shaders and fonts from a cold disk: generous.
    const bool up = WaitUntil([&] {
        // bus.address is renamed into place when finished, so its existence is enough. The pid
        // file is written directly and could be seen while still empty, hence the check of its
        // text.
        return std::filesystem::exists(m_runtimeDir / "bus.address") &&
               std::filesystem::exists(m_runtimeDir / m_socket) && !ReadLine(m_runtimeDir / "compositor.pid").empty();
    }, kWindowTimeout, milliseconds{20}) || !m_runSession.Running();
    if (!up || !m_runSession.Running()) {
        Fail("the compositor did not start: " + LogTail());
        return;
    }
    m_busAddress = ReadLine(m_runtimeDir / "bus.address");
    // The wrapper's shell wrote its own pid and then used exec, which keeps it, so this is the
    // compositor's.
    m_compositorPid = std::stoi(ReadLine(m_runtimeDir / "compositor.pid"));
    // Address and client mode have to be set before the start; as a bus client the connection
    // first says Hello to the daemon, which ordinary calls require.
    if (sd_bus_new(&m_bus) < 0 || sd_bus_set_address(m_bus, m_busAddress.c_str()) < 0 ||
        sd_bus_set_bus_client(m_bus, 1) < 0 || sd_bus_start(m_bus) < 0) {
        Fail("the session's bus cannot be reached");
        return;
    }
    for (const std::string& name : options.busNames) {
        const bool owned = WaitUntil([&] {
            sd_bus_message* reply = nullptr;
            int has = 0;
            // The daemon itself answers this, so asking does not start the service. A failed call
            // leaves has at 0 and is tried again.
            if (sd_bus_call_method(m_bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                   "NameHasOwner", nullptr, &reply, "s", name.c_str()) >= 0)
                sd_bus_message_read(reply, "b", &has);
            sd_bus_message_unref(reply);
            return has != 0;
        }, kWindowTimeout, milliseconds{20});
        if (!owned) Fail(name + " is not on the session bus: " + LogTail());
    }
}

DesktopSession::~DesktopSession() {
    if (m_bus) sd_bus_flush_close_unref(m_bus);
    KillCompositor(false);
    m_runSession.Kill();
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    if (!m_runtimeDir.empty()) std::filesystem::remove_all(m_runtimeDir, ec);
}

Environment DesktopSession::ClientEnvironment() const {
    return {{"XDG_RUNTIME_DIR", m_runtimeDir.string()},
            {"WAYLAND_DISPLAY", m_socket},
            {"DBUS_SESSION_BUS_ADDRESS", m_busAddress},
            {"DISPLAY", ""}};
}

Process DesktopSession::StartClient(const std::vector<std::string>& argv, const Environment& environment,
                                    const std::string& stderrPath) const {
    Process::Options options;
    options.environment = ClientEnvironment();
    options.environment.insert(options.environment.end(), environment.begin(), environment.end());
    options.stderrPath = stderrPath;
    return Process(argv, options);
}

bool DesktopSession::CompositorRunning() const {
    // The pid must be above 0, as kill() takes 0 and negative numbers for process groups.
    return m_compositorPid > 0 && !ProcessEnded(m_compositorPid);
}

// Waits on dbus-run-session, which ends after its child. A compositor that ignores SIGTERM for
// kExitTimeout gets SIGKILL and a second wait.
void DesktopSession::KillCompositor(bool hard) {
    if (!CompositorRunning()) return;
    kill(m_compositorPid, hard ? SIGKILL : SIGTERM);
    if (!m_runSession.WaitExit(kExitTimeout)) kill(m_compositorPid, SIGKILL);
    m_runSession.WaitExit(kExitTimeout);
}

std::string DesktopSession::LogTail() const {
    std::ifstream in(m_runtimeDir / "session.log");
    std::stringstream text;
    text << in.rdbuf();
    std::string all = text.str();
    return all.size() > 2000 ? all.substr(all.size() - 2000) : all;
}

void DesktopSession::ProcessBus() const {
    // Each call handles at most one step and returns above 0 while there was work; 0 or an error
    // ends the loop.
    while (m_bus && sd_bus_process(m_bus, nullptr) > 0) {
    }
}

namespace bus {

int AppendNoOptions(sd_bus_message* message) {
    int r = sd_bus_message_open_container(message, 'a', "{sv}");
    return r < 0 ? r : sd_bus_message_close_container(message);
}

sd_bus_message* NewCall(sd_bus* bus, const char* destination, const char* path, const char* interface,
                        const char* member) {
    sd_bus_message* call = nullptr;
    if (sd_bus_message_new_method_call(bus, &call, destination, path, interface, member) < 0) return nullptr;
    return call;
}

// Takes over the caller's reference to call and releases it on success and failure alike. A null
// from NewCall may be passed straight in and gives "call failed". The limit is 20 seconds, in
// microseconds; a returned reply is the caller's to release.
sd_bus_message* Call(sd_bus* bus, sd_bus_message* call, std::string& why) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int r = call ? sd_bus_call(bus, call, 20'000'000, &error, &reply) : -ENOMEM;
    if (r < 0) why = error.message ? error.message : "call failed";
    sd_bus_error_free(&error);
    sd_bus_message_unref(call);
    return r < 0 ? nullptr : reply;
}

}  // namespace bus

}  // namespace vt::e2e
