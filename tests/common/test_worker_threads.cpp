// What the renderer's workers take from the system (base/worker_threads.h): the cores the
// process may use, and threads that leave every signal to the thread that made them.
#include <gtest/gtest.h>

#include <thread>

#include "base/worker_threads.h"

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#endif

namespace vt {
namespace {

TEST(WorkerThreads, TheCoresCountIsAtLeastOne) { EXPECT_GE(UsableCores(), 1); }

#if defined(__linux__)
// taskset's view: a thread held to one core counts one, whatever the machine has.
TEST(WorkerThreads, TheCoresFollowTheAffinityMask) {
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    int cpu = 0;
    while (!CPU_ISSET(cpu, &saved)) ++cpu;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const int counted = UsableCores();
    sched_setaffinity(0, sizeof saved, &saved);
    EXPECT_EQ(counted, 1);
}

// A quit signal must reach the run loop's thread, never a worker: a worker starts with every
// signal blocked, and the thread that made it keeps its own mask.
TEST(WorkerThreads, AQuietThreadTakesNoSignal) {
    sigset_t before, after;
    pthread_sigmask(SIG_SETMASK, nullptr, &before);
    bool termBlocked = false, intBlocked = false, hupBlocked = false;
    std::thread t = StartQuietThread([&] {
        sigset_t mine;
        pthread_sigmask(SIG_SETMASK, nullptr, &mine);
        termBlocked = sigismember(&mine, SIGTERM) == 1;
        intBlocked = sigismember(&mine, SIGINT) == 1;
        hupBlocked = sigismember(&mine, SIGHUP) == 1;
    });
    t.join();
    pthread_sigmask(SIG_SETMASK, nullptr, &after);
    EXPECT_TRUE(termBlocked && intBlocked && hupBlocked);
    for (int s : {SIGTERM, SIGINT, SIGHUP, SIGUSR1})
        EXPECT_EQ(sigismember(&after, s), sigismember(&before, s)) << "signal " << s;
}
#endif

}  // namespace
}  // namespace vt
