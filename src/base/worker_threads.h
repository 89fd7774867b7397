// What a pool of worker threads needs from the system, kept out of the layers that must not
// include a platform header: how many cores this process may run on, and workers that leave
// every signal to the thread that made them.
#pragma once

#include <thread>

namespace vt {

// The cores this process may run on (its affinity mask, so `taskset -c 0-3` gives 4); where
// the system does not say, the cores the standard library counts, and at least 1.
int UsableCores();

// A thread like std::thread(fn) that never takes a signal: on POSIX every signal is blocked
// while it is made, so it starts with all of them blocked and a quit signal keeps going to
// the thread that waits for it (and breaks off that thread's blocking call).
template <class Fn>
std::thread StartQuietThread(Fn fn);

// Blocks every signal in the calling thread for its own lifetime and puts the old mask back.
class SignalsHeld {
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    alignas(8) unsigned char m_saved[128];  // the old mask (a sigset_t where there is one)
};

template <class Fn>
std::thread StartQuietThread(Fn fn) {
    const SignalsHeld held;
    return std::thread(std::move(fn));
}

}  // namespace vt
