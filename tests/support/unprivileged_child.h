// Runs a piece of a test in a child process as an ordinary user. A read-only file stops only
// ordinary users (root may write any file), so tests of what happens to a read-only file
// would prove nothing when the suite runs as root: the child drops to "nobody" first.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace vt::test {

inline constexpr uid_t NOBODY_ID = 65534;

// In a child that already runs without root's rights, or drops them for nobody's. The caller
// makes sure nobody can reach the files the child needs.
inline void BecomeOrdinaryUser() {
    if (geteuid() != 0) return;
    if (setgroups(0, nullptr) != 0 || setgid(NOBODY_ID) != 0 || setuid(NOBODY_ID) != 0) _exit(126);
}

// The exit code of `body` run in such a child; -1 when the child did not exit normally.
inline int RunAsOrdinaryUser(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        BecomeOrdinaryUser();
        _exit(body());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace vt::test
