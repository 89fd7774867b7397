// velvet-tide-render run as a real process, the way a user runs it: in a folder of the test's
// choosing, optionally as an ordinary user, with its standard output and error kept.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/unprivileged_child.h"

namespace vt::render_tool::test {

struct ToolStart {
    std::vector<std::string> args;
    std::string folder;             // its working folder
    std::string logs;               // where stdout and stderr go (outside `folder`)
    bool ordinaryUser = false;
    std::string program = VT_RENDER_TOOL;  // a copy the ordinary user can reach, for one
    std::chrono::seconds limit{60};        // killed, and counted as not ended, after this
    rlim_t openFiles = 0;                  // the most descriptors it may hold; 0: as inherited
};

// Starts the tool; its quit signals are back at their defaults whatever the test runner set,
// it makes no core file, and new files get the permissions of umask 022.
inline pid_t StartTool(const ToolStart& s) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    if (chdir(s.folder.c_str()) != 0) _exit(125);
    const int out = open((s.logs + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open((s.logs + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(125);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT}) std::signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    const rlimit files{s.openFiles, s.openFiles};
    if (s.openFiles != 0 && setrlimit(RLIMIT_NOFILE, &files) != 0) _exit(125);
    umask(022);
    if (s.ordinaryUser) vt::test::BecomeOrdinaryUser();
    std::vector<char*> argv{const_cast<char*>(s.program.c_str())};
    for (const std::string& a : s.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(s.program.c_str(), argv.data());
    _exit(127);
}

// Waits for the process to end: true with its wait status, false (and the process killed)
// when it is still running after `limit`.
inline bool WaitForEnd(pid_t pid, int& status, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (waitpid(pid, &status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return false;
}

// Waits until `holds` is true, checking every few milliseconds; false after `limit`.
template <class Condition>
bool WaitFor(Condition holds, std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!holds()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

inline std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct ToolResult {
    bool ended = false;
    int exitCode = -1;  // -1 unless it exited
    std::string out, err;
};

inline ToolResult RunTool(const ToolStart& s) {
    ToolResult r;
    int status = 0;
    r.ended = WaitForEnd(StartTool(s), status, s.limit);
    if (r.ended && WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    r.out = FileText(s.logs + "/stdout");
    r.err = FileText(s.logs + "/stderr");
    return r;
}

}  // namespace vt::render_tool::test
