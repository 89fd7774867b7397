// The idle watcher's loop on sources of the test's own: an Idle starts one run, whose end
// starts the count again; nothing starts while an inhibit holds, and its end starts the count
// again; a quit signal or the session's end ends a run in progress and the watch (0); a count
// the session refuses ends it with 1. The run is a small shell script that notes its start.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "idle_watcher.h"
#include "support/temp_dir.h"

namespace vt::idle {
namespace {

using namespace std::chrono_literals;
using Event = IdleSource::Event;

// Readable when the test has given it something to report.
class Wakeable {
public:
    Wakeable() { EXPECT_EQ(pipe2(m_fds, O_NONBLOCK | O_CLOEXEC), 0); }
    ~Wakeable() {
        close(m_fds[0]);
        close(m_fds[1]);
    }
    void Wake() { EXPECT_EQ(write(m_fds[1], "x", 1), 1); }
    void Drain() {
        char bytes[16];
        while (read(m_fds[0], bytes, sizeof bytes) > 0) {
        }
    }
    int ReadEnd() const { return m_fds[0]; }

private:
    int m_fds[2] = {-1, -1};
};

class FakeIdle final : public IdleSource {
public:
    std::string Describe() const override { return "fake"; }
    bool Arm(unsigned seconds, std::string& why) override {
        EXPECT_EQ(seconds, 7u);
        ++arms;
        if (refuse) why = "refused";
        return !refuse;
    }
    int Fd() const override { return m_wake.ReadEnd(); }
    Event Dispatch() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_wake.Drain();
        if (m_events.empty()) return Event::None;
        const Event event = m_events.front();
        m_events.pop_front();
        ++taken;
        return event;
    }
    void Report(Event event) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_events.push_back(event);
        }
        m_wake.Wake();
    }

    std::atomic<int> arms{0}, taken{0};
    std::atomic<bool> refuse{false};

private:
    mutable Wakeable m_wake;
    std::mutex m_mutex;
    std::deque<Event> m_events;
};

class FakeInhibit final : public InhibitSource {
public:
    std::string Describe() const override { return "fake inhibit"; }
    int Fd() const override { return m_wake.ReadEnd(); }
    bool Dispatch() override {
        m_wake.Drain();
        ++reads;
        return true;
    }
    bool IsInhibited() const override { return inhibited; }
    void Set(bool on) {
        inhibited = on;
        m_wake.Wake();
    }
    std::atomic<bool> inhibited{false};
    std::atomic<int> reads{0};

private:
    mutable Wakeable m_wake;
};

bool WaitFor(const std::function<bool()>& condition) {
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

class IdleWatch : public ::testing::Test {
protected:
    // The watch on its own thread; the run notes its process id in `runs` and lives `life`.
    void Start(const std::string& life) {
        m_plan.seconds = 7;
        m_plan.runArgv = {"/bin/sh", "-c", "echo $$ >> '" + Runs() + "'; exec sleep " + life};
        m_watch = std::async(std::launch::async, [this] { return WatchForIdle(m_idle, m_inhibits, m_plan); });
        ASSERT_TRUE(WaitFor([&] { return m_idle.arms == 1; }));
    }
    // A test that failed half-way leaves no watch behind (its handlers are still in place
    // while it runs, so the signal reaches it and not the test).
    void TearDown() override {
        if (m_watch.valid() && m_watch.wait_for(0s) != std::future_status::ready) {
            kill(getpid(), SIGTERM);
            m_watch.wait();
        }
    }
    std::string Runs() const { return (m_dir.Path() / "runs").string(); }
    std::vector<pid_t> RunIds() const {
        std::ifstream in(Runs());
        std::vector<pid_t> ids;
        for (pid_t id; in >> id;) ids.push_back(id);
        return ids;
    }
    static bool Gone(pid_t pid) { return kill(pid, 0) != 0; }
    // The watch's result, once it ended.
    std::optional<int> Result() {
        if (m_watch.wait_for(20s) != std::future_status::ready) return std::nullopt;
        return m_watch.get();
    }

    vt::test::TempDir m_dir{"vt-idle-watch"};
    FakeIdle m_idle;
    std::vector<std::unique_ptr<InhibitSource>> m_inhibits;
    WatchPlan m_plan;
    std::future<int> m_watch;
};

TEST_F(IdleWatch, IdleStartsOneRunWhoseEndStartsTheCountAgain) {
    Start("0.2");
    m_idle.Report(Event::Idle);
    ASSERT_TRUE(WaitFor([&] { return RunIds().size() == 1; }));
    // Idle and Active again during the run start nothing more.
    m_idle.Report(Event::Active);
    m_idle.Report(Event::Idle);
    ASSERT_TRUE(WaitFor([&] { return m_idle.arms == 2; })) << "the run's end did not start the count again";
    EXPECT_EQ(RunIds().size(), 1u);
    m_idle.Report(Event::Idle);
    ASSERT_TRUE(WaitFor([&] { return RunIds().size() == 2; }));
    ASSERT_TRUE(WaitFor([&] { return m_idle.arms == 3; }));
    kill(getpid(), SIGTERM);
    EXPECT_EQ(Result(), std::optional<int>(0));
}

TEST_F(IdleWatch, NothingStartsWhileInhibitedAndItsEndStartsTheCount) {
    auto inhibit = std::make_unique<FakeInhibit>();
    FakeInhibit& held = *inhibit;
    held.inhibited = true;
    m_inhibits.push_back(std::move(inhibit));
    Start("30");
    m_idle.Report(Event::Idle);
    ASSERT_TRUE(WaitFor([&] { return m_idle.taken == 1; }));
    // An inhibit that changes nothing (still held) starts no count either.
    held.Set(true);
    ASSERT_TRUE(WaitFor([&] { return held.reads == 1; }));
    EXPECT_EQ(m_idle.arms, 1);
    held.Set(false);
    ASSERT_TRUE(WaitFor([&] { return m_idle.arms == 2; })) << "the inhibit's end did not start the count again";
    EXPECT_EQ(RunIds().size(), 0u) << "a run started under the inhibit";
    m_idle.Report(Event::Idle);
    ASSERT_TRUE(WaitFor([&] { return RunIds().size() == 1; }));
    kill(getpid(), SIGHUP);
    EXPECT_EQ(Result(), std::optional<int>(0));
}

struct Ending {
    const char* name;
    std::function<void(FakeIdle&)> end;
};

class IdleWatchEnds : public IdleWatch, public ::testing::WithParamInterface<Ending> {};

TEST_P(IdleWatchEnds, ARunInProgressEndsFirst) {
    Start("30");
    m_idle.Report(Event::Idle);
    ASSERT_TRUE(WaitFor([&] { return RunIds().size() == 1; }));
    GetParam().end(m_idle);
    EXPECT_EQ(Result(), std::optional<int>(0));
    EXPECT_TRUE(Gone(RunIds()[0])) << "the run outlived the watch";
}

INSTANTIATE_TEST_SUITE_P(
    Idle, IdleWatchEnds,
    ::testing::Values(Ending{"Sigterm", [](FakeIdle&) { kill(getpid(), SIGTERM); }},
                      Ending{"Sigint", [](FakeIdle&) { kill(getpid(), SIGINT); }},
                      Ending{"SessionGone", [](FakeIdle& idle) { idle.Report(Event::Gone); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IdleWatch, ARefusedCountEndsTheWatchWithOne) {
    m_idle.refuse = true;
    m_plan.seconds = 7;
    m_plan.runArgv = {"/bin/true"};
    EXPECT_EQ(WatchForIdle(m_idle, m_inhibits, m_plan), 1);
}

}  // namespace
}  // namespace vt::idle
