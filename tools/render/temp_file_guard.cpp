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
    volatile sig_atomic_t folderFiles = -1;  // a folder of that many numbered files; -1: a file
    char name[PATH_MAX];  // the kernel takes no longer path
};
Slot g_slots[6];  // four outputs, with room to spare
char g_member[PATH_MAX + 16];  // the name of one file in a folder, made in the handler

// "<folder>/<index>" into g_member, with nothing but stores (no library call is safe here).
void MemberName(const char* folder, int index) {
    size_t n = 0;
    while (folder[n] != '\0' && n < PATH_MAX) {
        g_member[n] = folder[n];
        ++n;
    }
    g_member[n++] = '/';
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + index % 10);
        index /= 10;
    } while (index > 0);
    while (count > 0) g_member[n++] = digits[--count];
    g_member[n] = '\0';
}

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
        if (!slot.used) continue;
        if (slot.folderFiles < 0) {
            unlink(slot.name);
            continue;
        }
        for (int i = 0; i < slot.folderFiles; ++i) {
            MemberName(slot.name, i);
            unlink(g_member);
        }
        rmdir(slot.name);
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
        slot.folderFiles = -1;
        slot.used = 1;
        return i;
    }
    return -1;
}

int RecordTempFolder(const std::string& path) {
    const int slot = RecordTempFile(path);
    SetTempFolderFiles(slot, 0);
    return slot;
}

void SetTempFolderFiles(int slot, int files) {
    if (slot >= 0 && slot < static_cast<int>(std::size(g_slots))) g_slots[slot].folderFiles = files;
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
