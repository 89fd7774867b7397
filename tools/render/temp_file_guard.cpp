#include "temp_file_guard.h"

#include <csignal>
#include <cstring>
#include <vector>

#include <signal.h>
#include <unistd.h>

namespace vt::render_tool {

namespace {

// Every signal whose default action ends the process and that can be caught, except the ones
// a crash raises: those mean the program is broken, and a core is worth more than tidiness.
// SIGPROF and SIGVTALRM are left to profilers.
constexpr int QUIT_SIGNALS[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE,
                                SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ};

// The recorded names, by slot; an empty name is a slot forgotten. As many as there are
// temporary files at once: a sequence of pictures has one for each picture until they take
// their places. Changed only while the quit signals are held (the renderer's threads never
// take them), so the handler never sees the table half-changed; it only reads it. Made at the
// first record and never destroyed, so that a signal during the exit finds it still there.
std::vector<std::string>* g_names = nullptr;

sigset_t QuitSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : QUIT_SIGNALS) sigaddset(&set, sig);
    return set;
}

// Async-signal-safe calls only: unlink, signal, raise. The signal is held while the handler
// runs, so after raise it arrives again with its default action once the handler returns, and
// the process ends just as it would have without us (the parent sees the signal in its status).
void RemoveAndRaise(int sig) {
    if (g_names != nullptr)
        for (const std::string& name : *g_names)
            if (!name.empty()) unlink(name.c_str());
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
    QuitSignalsHeld held;
    if (g_names == nullptr) g_names = new std::vector<std::string>;
    g_names->push_back(path);
    return static_cast<int>(g_names->size() - 1);
}

void ForgetTempFile(int slot) {
    QuitSignalsHeld held;
    if (g_names == nullptr || slot < 0 || slot >= static_cast<int>(g_names->size())) return;
    std::vector<std::string>& names = *g_names;
    names[static_cast<size_t>(slot)].clear();
    // The slots after the last one in use go, so that the table stays as long as the files.
    while (!names.empty() && names.back().empty()) names.pop_back();
}

QuitSignalsHeld::QuitSignalsHeld() {
    const sigset_t set = QuitSet();
    sigprocmask(SIG_BLOCK, &set, &m_oldMask);
}

QuitSignalsHeld::~QuitSignalsHeld() { sigprocmask(SIG_SETMASK, &m_oldMask, nullptr); }

}  // namespace vt::render_tool
