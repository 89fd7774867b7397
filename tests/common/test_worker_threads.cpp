// What the renderer's workers take from the system (base/worker_threads.h): the cores the
// process may use, and threads that leave every signal to the thread that made them.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/worker_threads.h"

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#endif

namespace vt {
namespace {

// Untouched, the count is the system's own: the cores of the process's mask where there is
// one (Linux), else the standard library's count, and never 0.
TEST(WorkerThreads, TheCoresAreTheSystemsCount) {
#if defined(__linux__)
    cpu_set_t mask;
    ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
    EXPECT_EQ(UsableCores(), CPU_COUNT(&mask));
#else
    const unsigned counted = std::thread::hardware_concurrency();
    EXPECT_EQ(UsableCores(), counted > 0 ? static_cast<int>(counted) : 1);
#endif
}

#if defined(__linux__)
// taskset's view: a thread held to some of the cores counts those, whatever the machine has,
// also when they are not the first ones nor side by side.
TEST(WorkerThreads, TheCoresFollowTheAffinityMask) {
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    std::vector<int> cores;  // the ones this process may use
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &saved)) cores.push_back(cpu);
    ASSERT_FALSE(cores.empty());
    const struct { const char* name; std::vector<size_t> picked; } cases[] = {
        {"the first", {0}},
        {"the last", {cores.size() - 1}},
        {"the first two", {0, 1}},
        {"the first and the third, a gap between", {0, 2}},
        {"the second to the fourth", {1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cpu_set_t mask;
        CPU_ZERO(&mask);
        bool there = true;
        for (size_t index : c.picked) {
            if (index >= cores.size()) there = false;
            else CPU_SET(cores[index], &mask);
        }
        if (!there) continue;  // a machine with fewer cores than the case needs
        ASSERT_EQ(sched_setaffinity(0, sizeof mask, &mask), 0);
        const int counted = UsableCores();
        sched_setaffinity(0, sizeof saved, &saved);
        EXPECT_EQ(counted, static_cast<int>(c.picked.size()));
    }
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
