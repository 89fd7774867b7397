// The Wayland backend's way in: the socket $WAYLAND_DISPLAY names, reached within a deadline
// (a socket that listens and never accepts must not hold us), and the one full-screen run per
// compositor (a lock file beside its socket).
//
//   implements: a name or an absolute path, as libwayland reads them; a connection refused or
//               not there told apart from one that does not answer; the lock held as long as
//               the process lives (flock: a run killed leaves nothing held)
//   lacks:      $WAYLAND_SOCKET (a socket handed over by a parent): libwayland's own connect
//               takes it, without a deadline
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/wayland/wl_state.h"

namespace vt::wl {

namespace {

// A full listen queue refuses a non-blocking connect (EAGAIN) until the server accepts: tried
// again this often until the deadline.
constexpr auto RETRY = std::chrono::milliseconds(50);

}  // namespace

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string SocketPath(const std::string& name) {
    if (!name.empty() && name[0] == '/') return name;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return std::string();
    return std::string(runtime) + "/" + name;
}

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
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) break;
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
