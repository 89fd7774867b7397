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
#include <vector>

#include "platform/x11/x11_session.h"

namespace vt {
namespace {

// A child that installs the session's handlers and blocks in a read that only a signal can
// break off. Its verdict: 0 when the read came back with EINTR and the quit was seen.
struct BlockedChild {
    int signal = 0;
    pid_t pid = -1;
    int writeEnd = -1;  // of the pipe the child reads; held open, so the read waits for ever
    int verdict = -1;   // -1 until known
};

BlockedChild StartBlockedChild(int signal) {
    BlockedChild c;
    c.signal = signal;
    int fds[2], ready[2];
    if (pipe(fds) != 0) return c;
    if (pipe(ready) != 0) {
        close(fds[0]);
        close(fds[1]);
        return c;
    }
    c.pid = fork();
    if (c.pid == 0) {
        close(fds[1]);
        close(ready[0]);
        InstallSessionHandlers();
        char byte = 'r';
        if (write(ready[1], &byte, 1) != 1) _exit(3);
        const ssize_t got = read(fds[0], &byte, 1);
        _exit(got < 0 && errno == EINTR && QuitRequested() ? 0 : 1);
    }
    close(fds[0]);
    close(ready[1]);
    c.writeEnd = fds[1];
    char byte;
    if (c.pid < 0 || read(ready[0], &byte, 1) != 1) c.verdict = -3;  // no handlers in
    close(ready[0]);
    return c;
}

// Every child gets its signal again and again (the first may come before it blocks in its
// read) until it ends, all of them at once and within one deadline, so that a signal that
// restarts the read costs that deadline once rather than once per signal.
// -2: still blocked at the deadline; 1: no EINTR or no quit; 128 + n: killed by the signal.
std::vector<int> Verdicts(const std::vector<int>& signals) {
    std::vector<BlockedChild> children;
    for (int signal : signals) children.push_back(StartBlockedChild(signal));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (bool waiting = true; waiting && std::chrono::steady_clock::now() < deadline;) {
        waiting = false;
        for (BlockedChild& c : children) {
            if (c.verdict != -1 || c.pid <= 0) continue;
            int status = 0;
            if (waitpid(c.pid, &status, WNOHANG) == c.pid) {
                c.verdict = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                continue;
            }
            kill(c.pid, c.signal);
            waiting = true;
        }
        if (waiting) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::vector<int> verdicts;
    for (BlockedChild& c : children) {
        if (c.verdict == -1 && c.pid > 0) {
            kill(c.pid, SIGKILL);
            waitpid(c.pid, nullptr, 0);
            c.verdict = -2;  // the read went on waiting: the signal restarted it
        }
        if (c.writeEnd >= 0) close(c.writeEnd);
        verdicts.push_back(c.verdict);
    }
    return verdicts;
}

TEST(X11Session, EveryQuitSignalBreaksOffABlockingCall) {
    std::vector<int> signals{SIGTERM, SIGINT,    SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM,
                             SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,   SIGPWR,  SIGRTMIN, SIGRTMAX};
    const std::vector<int> verdicts = Verdicts(signals);
    for (size_t i = 0; i < signals.size(); ++i)
        EXPECT_EQ(verdicts[i], 0) << "signal " << signals[i] << " (" << strsignal(signals[i]) << ")";
}

}  // namespace
}  // namespace vt
