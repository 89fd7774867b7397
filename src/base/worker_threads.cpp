// UsableCores and SignalsHeld on POSIX (sched_getaffinity, pthread_sigmask) and on the rest
// (Windows: the standard library's count; a thread there takes no signal anyway).
#include "base/worker_threads.h"

#include <cstring>

#if defined(__linux__)
#include <sched.h>
#endif
#if defined(__unix__) || defined(__APPLE__)
#include <pthread.h>
#include <signal.h>
#define VT_POSIX_SIGNALS 1
#endif

namespace vt {

int UsableCores() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
#endif
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int>(n) : 1;
}

#if defined(VT_POSIX_SIGNALS)
static_assert(sizeof(sigset_t) <= 128, "the saved mask must fit");

SignalsHeld::SignalsHeld() {
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    std::memcpy(m_saved, &old, sizeof old);
}

SignalsHeld::~SignalsHeld() {
    sigset_t old;
    std::memcpy(&old, m_saved, sizeof old);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}
#else
SignalsHeld::SignalsHeld() { std::memset(m_saved, 0, sizeof m_saved); }
SignalsHeld::~SignalsHeld() {}
#endif

}  // namespace vt
