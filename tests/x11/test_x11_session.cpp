// The session's quit signals: each one is recorded as a quit, and breaks off a call that
// blocks (no SA_RESTART), so that a saver waiting anywhere still ends through its clean-up.
// Each signal goes to a child of its own: the record is process-wide and stays once made.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/x11/x11_session.h"

namespace vt {
namespace {

// The child's verdict: 0 when its blocking read came back with EINTR and the quit was seen.
int VerdictForSignal(int signal) {
    int fds[2], ready[2];
    if (pipe(fds) != 0 || pipe(ready) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[1]);  // the read below waits for ever unless a signal breaks it off
        close(ready[0]);
        InstallSessionHandlers();
        char byte = 'r';
        if (write(ready[1], &byte, 1) != 1) _exit(3);
        const ssize_t got = read(fds[0], &byte, 1);
        _exit(got < 0 && errno == EINTR && QuitRequested() ? 0 : 1);
    }
    close(fds[0]);
    close(ready[1]);
    char byte;
    const bool handlersIn = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    if (!handlersIn) return -3;
    // Again and again, since the first may come before the child blocks in its read.
    int status = 0;
    pid_t done = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
        kill(child, signal);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    close(fds[1]);
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return -2;  // the read went on waiting: the signal restarted it
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(X11Session, EveryQuitSignalBreaksOffABlockingCall) {
    std::vector<int> signals{SIGTERM, SIGINT,    SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM,
                             SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,   SIGPWR,  SIGRTMIN, SIGRTMAX};
    for (int signal : signals) {
        SCOPED_TRACE(std::string("signal ") + std::to_string(signal) + " (" + strsignal(signal) + ")");
        // -2: still blocked; 1: no EINTR or no quit; 128 + n: killed by the signal.
        EXPECT_EQ(VerdictForSignal(signal), 0);
    }
}

}  // namespace
}  // namespace vt
