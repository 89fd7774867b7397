// The Wayland backend's way in, for the runs and the idle watcher's source alike: the socket
// $WAYLAND_DISPLAY names, reached within a deadline (a socket that listens and never accepts
// must not hold us), and the one full-screen run per compositor (a lock file beside its socket).
//
//   implements: a name or an absolute path, as libwayland reads them; a connection refused or
//               not there told apart from one that does not answer; the lock held as long as
//               the process lives (flock: a run killed leaves nothing held);
//               $WAYLAND_SOCKET (a connection handed over by the program that started us:
//               a nested compositor, a locker running us) taken as libwayland takes it
//   lacks:      a deadline for a handed-over connection's accept (it is connected already)
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/wayland/wl_state.h"

namespace vt::wl {

namespace {

// A full listen queue refuses a non-blocking connect (EAGAIN) until the server accepts: tried
// again this often until the deadline.
constexpr auto RETRY = std::chrono::milliseconds(50);

void Answered(void* data, wl_callback* callback, uint32_t) {
    *static_cast<bool*>(data) = true;
    wl_callback_destroy(callback);
}

const wl_callback_listener ANSWER_LISTENER = {Answered};

void Quiet(const char*, va_list) {}

}  // namespace

void QuietLibwayland() { wl_log_set_handler_client(Quiet); }

int ConnectSocket(const std::string& path, int64_t deadlineMs, int& error) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        error = path.empty() ? ENOENT : ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    for (;;) {
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 || errno == EISCONN) break;
        if (errno == EINTR) continue;
        if (errno == EAGAIN && NowMs() < deadlineMs) {
            std::this_thread::sleep_for(RETRY);
            continue;
        }
        error = errno == EAGAIN ? ETIMEDOUT : errno;
        close(fd);
        return -1;
    }
    // Blocking again, as libwayland's own connections are (it sends and reads without
    // waiting anyway, and polls where it must wait).
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::string NoAnswerText(const std::string& socket, const std::string& why) {
    return "no Wayland compositor answers at " + socket + " (WAYLAND_DISPLAY): " + why;
}

std::string LostConnection(wl_display* display, const std::string& where) {
    const int error = wl_display_get_error(display);
    if (error == EPROTO) {
        const wl_interface* interface = nullptr;
        uint32_t id = 0;
        const uint32_t code = wl_display_get_protocol_error(display, &interface, &id);
        return "the Wayland compositor" + where + " refused a request (" + (interface ? interface->name : "?") +
               " error " + std::to_string(code) + ")";
    }
    return "lost the connection to the Wayland compositor" + where;
}

std::string NoFirstAnswerText(wl_display* display, const std::string& socket) {
    const int error = wl_display_get_error(display);
    if (error == EPROTO) return LostConnection(display, " at " + socket);
    // 0: libwayland read the end of the file
    const bool closed = error == 0 || error == EPIPE || error == ECONNRESET;
    return NoAnswerText(socket, closed ? "it closed the connection" : "what it sent is not the Wayland protocol");
}

wl_callback* AskForAnswer(wl_display* display, bool& answered) {
    wl_callback* sync = wl_display_sync(display);
    wl_callback_add_listener(sync, &ANSWER_LISTENER, &answered);
    return sync;
}

std::string TooLateText(bool accepted) {
    return std::string(accepted ? "no answer came" : "it accepted nothing") + " in " + std::to_string(ANSWER_SECONDS) +
           " seconds";
}

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string SocketPath(const std::string& name) {
    if (!name.empty() && name[0] == '/') return name;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return std::string();
    return std::string(runtime) + "/" + name;
}

wl_display* Connect(const std::string& path, const std::string& socket, int64_t deadlineMs, bool& handedOver,
                    std::optional<int>& outcome) {
    // Handed over: libwayland's own connect takes it (and takes it out of the environment).
    // A nested session has no lock of ours to share with the one outside it.
    const char* handed = std::getenv("WAYLAND_SOCKET");
    handedOver = handed && *handed;
    if (handedOver) return wl_display_connect(nullptr);  // null: on to X, as ever
    int error = 0;
    const int fd = ConnectSocket(path, deadlineMs, error);
    if (fd < 0 && error == ETIMEDOUT) {
        const std::string line = NoAnswerText(socket, TooLateText(false));
        std::fprintf(stderr, "velvettide: %s\n", line.c_str());
        outcome = 1;
        return nullptr;
    }
    if (fd < 0) {
        // Not there (a stale name): as without Wayland, when there is an X display to go on to.
        const char* x = std::getenv("DISPLAY");
        if (x && *x) return nullptr;
        const std::string why = path.empty() ? "XDG_RUNTIME_DIR is not set" : std::strerror(error);
        std::fprintf(stderr,
                     "velvettide: cannot reach the Wayland compositor at %s (WAYLAND_DISPLAY): %s; "
                     "and DISPLAY names no X display\n",
                     socket.c_str(), why.c_str());
        outcome = 1;
        return nullptr;
    }
    wl_display* display = wl_display_connect_to_fd(fd);
    if (!display) {
        std::fprintf(stderr, "velvettide: not enough memory for a connection to the Wayland compositor\n");
        outcome = 1;
    }
    return display;
}

bool AnotherFullScreenRun(WlState& state, const std::string& socketPath) {
    // Beside the socket, named as libwayland's own lock is, so that whoever lists the sockets
    // passes over it. A folder we cannot write gives no lock: the run goes on unguarded
    // rather than not at all.
    const std::string path = socketPath + ".velvettide.lock";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) return false;
    int locked;
    do {
        locked = flock(fd, LOCK_EX | LOCK_NB);
    } while (locked < 0 && errno == EINTR);
    if (locked < 0) {
        const bool held = errno == EWOULDBLOCK;
        close(fd);
        return held;
    }
    state.lockFd = fd;  // held until the process ends (and closed at the run's end)
    return false;
}

}  // namespace vt::wl
