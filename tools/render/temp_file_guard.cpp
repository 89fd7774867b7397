#include "temp_file_guard.h"

#include <csignal>
#include <cstring>
#include <iterator>

#include <limits.h>
#include <signal.h>
#include <unistd.h>

namespace vt::render_tool {

namespace {

// Every signal whose default action ends the process and that can be caught, except the ones
// a crash raises: those mean the program is broken, and a core is worth more than tidiness.
// SIGPROF and SIGVTALRM are left to profilers.
constexpr int QUIT_SIGNALS[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE,
                                SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ};

// The handler may only read what is complete: a slot's name is written while `used` is 0,
// and `used` is set after it.
struct Slot {
    volatile sig_atomic_t used = 0;
    char name[PATH_MAX];  // the kernel takes no longer path
};
Slot g_slots[4];  // two outputs, with room to spare

sigset_t QuitSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : QUIT_SIGNALS) sigaddset(&set, sig);
    return set;
}

// Async-signal-safe only: unlink, signal, raise. The signal is held while the handler runs,
// so after raise it arrives again with its default action once the handler returns, and the
// process ends just as it would have without us (the parent sees the signal in its status).
void RemoveAndRaise(int sig) {
    for (Slot& slot : g_slots) {
        if (slot.used) unlink(slot.name);
    }
    std::signal(sig, SIG_DFL);
    raise(sig);
}

}  // namespace

void RemoveTempFilesOnQuitSignals() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = RemoveAndRaise;
    action.sa_mask = QuitSet();  // one clean-up at a time
    for (int sig : QUIT_SIGNALS) {
        struct sigaction old;
        // A signal ignored by whoever started us (nohup's SIGHUP) stays ignored.
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(sig, &action, nullptr);
    }
}

int RecordTempFile(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    for (int i = 0; i < static_cast<int>(std::size(g_slots)); ++i) {
        Slot& slot = g_slots[i];
        if (slot.used) continue;
        std::memcpy(slot.name, path.c_str(), path.size() + 1);
        slot.used = 1;
        return i;
    }
    return -1;
}

void ForgetTempFile(int slot) {
    if (slot >= 0 && slot < static_cast<int>(std::size(g_slots))) g_slots[slot].used = 0;
}

QuitSignalsHeld::QuitSignalsHeld() {
    const sigset_t set = QuitSet();
    sigprocmask(SIG_BLOCK, &set, &m_oldMask);
}

QuitSignalsHeld::~QuitSignalsHeld() { sigprocmask(SIG_SETMASK, &m_oldMask, nullptr); }

}  // namespace vt::render_tool
