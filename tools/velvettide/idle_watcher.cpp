// velvettide --idle: the watch loop, the runs as child processes and the session's lock.
#include "idle_watcher.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace vt::idle {

namespace {

using Event = IdleSource::Event;

// The write end of the self-pipe: the one thing the signal handlers touch.
int g_signalPipe = -1;

void NoteSignal(int signal) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    ssize_t written = write(g_signalPipe, &byte, 1);
    (void)written;  // a full pipe already holds a wake-up
    errno = saved;
}

constexpr int QUIT_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

// How long a run is given to end after its SIGTERM before it is killed.
constexpr int RUN_END_TENTHS = 50;

void Complain(const std::string& line) { std::fprintf(stderr, "velvettide: %s\n", line.c_str()); }

// The watch's whole state.
struct Watch {
    IdleSource& source;
    std::vector<std::unique_ptr<InhibitSource>>& inhibits;
    const WatchPlan& plan;
    int signalRead = -1;
    pid_t run = -1;
    bool inhibited = false;
};

bool AnyInhibit(const Watch& w) {
    for (const auto& inhibit : w.inhibits)
        if (inhibit->IsInhibited()) return true;
    return false;
}

// The run: the program itself without a shell, with the signals as a fresh process has them,
// and ended with the watcher however the watcher goes (SIGKILL too).
pid_t StartRun(const WatchPlan& plan) {
    std::vector<char*> argv;
    for (const std::string& arg : plan.runArgv) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // The session's environment, but for a daemon's window: the run covers the screen itself.
    std::vector<char*> envp;
    for (char** variable = environ; *variable; ++variable)
        if (std::strncmp(*variable, "XSCREENSAVER_WINDOW=", 20) != 0) envp.push_back(*variable);
    envp.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0) return pid;
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(0);
    struct sigaction plain = {};
    plain.sa_handler = SIG_DFL;
    for (int signal : QUIT_SIGNALS) sigaction(signal, &plain, nullptr);
    sigaction(SIGCHLD, &plain, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(argv[0], argv.data(), envp.data());
    static const char message[] = "velvettide: cannot start the full-screen run\n";
    ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
    (void)written;
    _exit(127);
}

// True when the run ended (and was reaped).
bool RunEnded(Watch& w) {
    if (w.run < 0) return true;
    int status = 0;
    const pid_t done = waitpid(w.run, &status, WNOHANG);
    if (done == w.run || (done < 0 && errno == ECHILD)) {
        w.run = -1;
        return true;
    }
    return false;
}

// A run in progress ends with the desktop as it was: its own clean-up on SIGTERM.
void EndRun(Watch& w) {
    if (w.run < 0) return;
    kill(w.run, SIGTERM);
    for (int tenth = 0; tenth < RUN_END_TENTHS && !RunEnded(w); ++tenth) usleep(100000);
    if (w.run < 0) return;
    kill(w.run, SIGKILL);
    waitpid(w.run, nullptr, 0);
    w.run = -1;
}

bool Arm(Watch& w) {
    std::string why;
    if (w.source.Arm(w.plan.seconds, why)) return true;
    Complain(why);
    return false;
}

// Handles what the source reported; false when the watch is over (the session went).
bool HandleSource(Watch& w) {
    for (Event event; (event = w.source.Dispatch()) != Event::None;) {
        if (event == Event::Gone) return false;
        if (event == Event::Idle && w.run < 0 && !w.inhibited) {
            w.run = StartRun(w.plan);
            if (w.run < 0) Complain(std::string("cannot start the full-screen run: ") + std::strerror(errno));
        }
        // Active needs nothing: a run ends on input by itself, and a wait goes on.
    }
    return true;
}

// The signals that came; `quit` when one of them ends the watch.
void ReadSignals(Watch& w, bool& quit, bool& child) {
    unsigned char bytes[64];
    ssize_t n;
    while ((n = read(w.signalRead, bytes, sizeof bytes)) > 0)
        for (ssize_t i = 0; i < n; ++i) (bytes[i] == SIGCHLD ? child : quit) = true;
}

int Loop(Watch& w) {
    if (!Arm(w)) return 1;
    w.inhibited = AnyInhibit(w);
    for (;;) {
        std::vector<pollfd> fds{{w.signalRead, POLLIN, 0}, {w.source.Fd(), POLLIN, 0}};
        for (const auto& inhibit : w.inhibits) fds.push_back({inhibit->Fd(), POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            Complain(std::string("cannot wait: ") + std::strerror(errno));
            EndRun(w);
            return 1;
        }
        bool quit = false, child = false;
        if (fds[0].revents) ReadSignals(w, quit, child);
        if (quit) {
            EndRun(w);
            return 0;
        }
        if (child && w.run >= 0 && RunEnded(w) && !Arm(w)) return 1;
        // The source is asked every time round: Dispatch never blocks, and a source may hold
        // what it read along with another call.
        if (!HandleSource(w)) {
            EndRun(w);
            return 0;
        }
        bool changed = false;
        for (size_t i = 0; i < w.inhibits.size(); ++i)
            if (fds[2 + i].revents) changed |= w.inhibits[i]->Dispatch();
        if (!changed) continue;
        const bool was = w.inhibited;
        w.inhibited = AnyInhibit(w);
        // When the screen may sleep again, the session's idle time counts from now.
        if (was && !w.inhibited && w.run < 0 && !Arm(w)) return 1;
    }
}

}  // namespace

int WatchForIdle(IdleSource& source, std::vector<std::unique_ptr<InhibitSource>>& inhibits, const WatchPlan& plan) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        Complain(std::string("cannot make a pipe: ") + std::strerror(errno));
        return 1;
    }
    g_signalPipe = pipeFds[1];
    struct sigaction note = {};
    note.sa_handler = NoteSignal;
    sigemptyset(&note.sa_mask);
    note.sa_flags = SA_RESTART;
    constexpr size_t SIGNALS = std::size(QUIT_SIGNALS) + 1;
    struct sigaction before[SIGNALS];
    for (size_t i = 0; i < SIGNALS; ++i) {
        const int signal = i < std::size(QUIT_SIGNALS) ? QUIT_SIGNALS[i] : SIGCHLD;
        note.sa_flags = signal == SIGCHLD ? SA_RESTART | SA_NOCLDSTOP : SA_RESTART;
        sigaction(signal, &note, &before[i]);
    }

    Watch watch{source, inhibits, plan, pipeFds[0]};
    const int code = Loop(watch);
    // The handlers as they were, before the pipe they write to goes.
    for (size_t i = 0; i < SIGNALS; ++i)
        sigaction(i < std::size(QUIT_SIGNALS) ? QUIT_SIGNALS[i] : SIGCHLD, &before[i], nullptr);
    g_signalPipe = -1;
    close(pipeFds[0]);
    close(pipeFds[1]);
    return code;
}

int LockSession(std::string& why) {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x = std::getenv("DISPLAY");
    std::string session;
    if (wayland && *wayland) {
        session = std::string("wayland-") + wayland;
    } else if (x && *x) {
        // ":1" and ":1.0" are one server.
        session = std::string("x") + x;
        const size_t colon = session.rfind(':'), dot = session.rfind('.');
        if (colon != std::string::npos && dot != std::string::npos && dot > colon) session.erase(dot);
    } else {
        session = "none";
    }
    for (char& c : session)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '_';
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat folder{};
    const bool ownFolder = runtime && *runtime == '/' && stat(runtime, &folder) == 0 && S_ISDIR(folder.st_mode);
    const std::string path = ownFolder ? std::string(runtime) + "/velvettide-idle-" + session + ".lock"
                                       : "/tmp/velvettide-idle-" + std::to_string(getuid()) + "-" + session + ".lock";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return why = "cannot take the lock " + path + ": " + std::strerror(errno), -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(fd);
        why = error == EWOULDBLOCK ? "another idle watcher runs in this session" : "cannot take the lock " + path;
        return -1;
    }
    return fd;
}

}  // namespace vt::idle
