// velvettide where $WAYLAND_DISPLAY names no compositor: a socket that listens and never
// accepts, one that accepts and never sends, ones that send junk or close at once (the test's
// own tiny servers), and a stale name with no X display to go on to. Every role gives up within its few seconds,
// exit 1 and one line that names the socket; nothing waits for ever.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

#include "hack_on_sway.h"

namespace vt::e2e {
namespace {

namespace fs = std::filesystem;

enum class Fake { Listens, Accepts, Junk, Short, Closes, Stale };

// A socket at `path` that is no compositor: it listens only (a queue of one, already taken by
// a first connection of our own, so that a connect waits), or accepts and keeps every
// connection open, silent or answering with text (which libwayland waits on as the start of
// a message too long to come) or with a message shorter than its own header; or it accepts
// and closes at once. Stale: nothing at that path.
class FakeCompositor {
public:
    FakeCompositor(Fake kind, const fs::path& path) : m_kind(kind) {
        if (kind == Fake::Stale) return;
        m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (m_fd < 0 || bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(m_fd, kind == Fake::Listens ? 0 : 16) != 0)
            return;
        if (kind == Fake::Listens) {
            // Fills the queue: the next connect finds no room and waits.
            m_filler = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            m_ok = connect(m_filler, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            return;
        }
        m_ok = true;
        m_thread = std::thread([this] { Serve(); });
    }
    ~FakeCompositor() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        for (int fd : m_clients) close(fd);
        if (m_filler >= 0) close(m_filler);
        if (m_fd >= 0) close(m_fd);
    }
    bool Ok() const { return m_kind == Fake::Stale || m_ok; }

private:
    void Serve() {
        // Text where a compositor's first message would be: its sizes make no Wayland message.
        const std::string junk = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n";
        while (!m_stop) {
            pollfd waiting{m_fd, POLLIN, 0};
            if (poll(&waiting, 1, 50) <= 0) continue;
            const int client = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            if (m_kind == Fake::Closes) {
                close(client);
                continue;
            }
            m_clients.push_back(client);
            if (m_kind == Fake::Junk)
                for (int i = 0; i < 8; ++i) (void)!send(client, junk.data(), junk.size(), MSG_NOSIGNAL);
            // Object 1, event 0, a size of 4: less than the 8 bytes of the header it is in.
            const uint32_t tooShort[2] = {1, 4u << 16};
            if (m_kind == Fake::Short) (void)!send(client, tooShort, sizeof tooShort, MSG_NOSIGNAL);
        }
    }

    Fake m_kind;
    int m_fd = -1, m_filler = -1;
    bool m_ok = false;
    std::atomic<bool> m_stop{false};
    std::vector<int> m_clients;
    std::thread m_thread;
};

struct Case {
    const char* name;
    Fake kind;
    const char* role;  // velvettide's option; empty: the window; --idle: the idle watcher
};

// Every role on every kind of socket, all at once: each gives up on its own deadline, so the
// whole table costs one.
TEST(WaylandSockets, NoCompositorThereEndsWithOneLine) {
    const Case cases[] = {
        {"listens", Fake::Listens, "-root"},   {"listens", Fake::Listens, "--background"},
        {"listens", Fake::Listens, ""},        {"accepts", Fake::Accepts, "-root"},
        {"accepts", Fake::Accepts, "--background"}, {"accepts", Fake::Accepts, ""},
        {"junk", Fake::Junk, "-root"},         {"junk", Fake::Junk, "--background"},
        {"junk", Fake::Junk, ""},              {"short", Fake::Short, "-root"},
        {"short", Fake::Short, "--background"}, {"short", Fake::Short, ""},
        {"closes", Fake::Closes, "-root"},     {"closes", Fake::Closes, "--background"},
        {"closes", Fake::Closes, ""},          {"stale", Fake::Stale, "-root"},
        {"stale", Fake::Stale, "--background"}, {"stale", Fake::Stale, ""},
        // The idle watcher's own connection, for its idle protocols, gives up alike.
        {"listens", Fake::Listens, "--idle"},  {"accepts", Fake::Accepts, "--idle"},
        {"junk", Fake::Junk, "--idle"},        {"short", Fake::Short, "--idle"},
        {"closes", Fake::Closes, "--idle"},
    };
    TempHome home;
    const fs::path runtime = home.Root() / "runtime";
    fs::create_directories(runtime);
    std::vector<std::unique_ptr<FakeCompositor>> servers;
    std::vector<Process> runs;
    for (const Case& c : cases) {
        const fs::path socket = runtime / (std::string(c.name) + (*c.role ? c.role : "-window"));
        servers.push_back(std::make_unique<FakeCompositor>(c.kind, socket));
        ASSERT_TRUE(servers.back()->Ok()) << c.name;
        Process::Options options;
        options.environment = {{"XDG_RUNTIME_DIR", runtime.string()},
                               {"WAYLAND_DISPLAY", socket.filename().string()},
                               {"DISPLAY", ""},
                               {"XSCREENSAVER_WINDOW", ""}};
        for (const auto& variable : home.Environment(""))
            if (variable.first != "DISPLAY") options.environment.push_back(variable);
        options.stderrPath = socket.string() + ".stderr";
        std::vector<std::string> argv{WaylandHackPath()};
        if (*c.role) argv.push_back(c.role);
        if (std::string(c.role) == "--idle") argv.push_back("60");
        runs.emplace_back(argv, options);
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.name) + " " + (*c.role ? c.role : "(window)"));
        const fs::path socket = runtime / (std::string(c.name) + (*c.role ? c.role : "-window"));
        // Its own deadline is a few seconds; this one only tells a hang from an end.
        EXPECT_EQ(runs[i].WaitExit(kExitTimeout), std::optional<int>(1));
        const std::string text = ReadText(socket.string() + ".stderr");
        const std::string start = c.kind == Fake::Stale ? "velvettide: cannot reach the Wayland compositor at '"
                                  : std::string(c.role) == "--idle"
                                      ? "velvettide: no idle time to watch: no Wayland compositor answers at '"
                                      : "velvettide: no Wayland compositor answers at '";
        EXPECT_EQ(text.rfind(start + socket.string() + "' (WAYLAND_DISPLAY): ", 0), 0u) << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        if (c.kind == Fake::Stale) {
            EXPECT_NE(text.find("DISPLAY names no X display"), std::string::npos) << text;
        }
    }
}

}  // namespace
}  // namespace vt::e2e
