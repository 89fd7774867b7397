// The single-instance lock on a private Xvfb: one holder among many clients that claim at the
// same moment, and free again once its holder has gone.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/x11/x11_instance_lock.h"
#include "xvfb_server.h"

namespace vt {
namespace {

class InstanceLock : public testing::Test {
protected:
    void SetUp() override {
        static XvfbServer server(64, 48, 24);
        if (!server.Running()) GTEST_SKIP() << "Xvfb is not available";
        m_name = server.Name();
    }
    // A name of its own per test: the server outlives the tests that use it.
    std::string LockName() const {
        return std::string("_VT_TEST_LOCK_") + testing::UnitTest::GetInstance()->current_test_info()->name();
    }
    std::string m_name;
};

// Pipes that a test closes to let its children go: every reader sees the end at once.
struct Gate {
    int fds[2];
    Gate() { EXPECT_EQ(pipe(fds), 0); }
    ~Gate() {
        Open();
        close(fds[0]);
    }
    void Wait() const {
        char ignored;
        while (read(fds[0], &ignored, 1) > 0) {
        }
    }
    void Open() {
        if (fds[1] >= 0) close(fds[1]);
        fds[1] = -1;
    }
};

// A copy of the program in a child process: it connects, says so, waits for `start`, claims
// the lock and says what it got; then it holds on until `end` opens, and ends without letting
// go itself, as a killed copy would.
pid_t StartCopy(const std::string& display, const std::string& name, int answers, Gate& start, Gate& end) {
    const pid_t child = fork();
    if (child != 0) return child;
    start.Open();
    end.Open();  // or no copy would ever see the gates open
    Display* connection = XOpenDisplay(display.c_str());
    const char ready = 'r';
    if (write(answers, &ready, 1) != 1) _exit(2);
    start.Wait();
    X11InstanceLock lock(connection);
    const char won = connection && lock.Claim(name.c_str()) ? '1' : '0';
    if (write(answers, &won, 1) != 1) _exit(2);
    end.Wait();
    _exit(0);
}

// Many copies, all let go at the same moment: exactly one gets the lock. Once they have all
// gone, the lock is free again.
TEST_F(InstanceLock, OfManyAtOnceOneWinsAndTheLockGoesWithIt) {
    constexpr int COPIES = 12;
    int answers[2];
    ASSERT_EQ(pipe(answers), 0);
    Gate start, end;
    std::vector<pid_t> copies;
    for (int i = 0; i < COPIES; ++i) copies.push_back(StartCopy(m_name, LockName(), answers[1], start, end));
    close(answers[1]);
    auto countAnswers = [&](char of) {
        int count = 0;
        char answer;
        for (int i = 0; i < COPIES && read(answers[0], &answer, 1) == 1; ++i) count += answer == of;
        return count;
    };
    // Each is connected before any claims: a connection takes longer than a claim.
    EXPECT_EQ(countAnswers('r'), COPIES);
    start.Open();
    EXPECT_EQ(countAnswers('1'), 1);

    Display* later = XOpenDisplay(m_name.c_str());
    ASSERT_NE(later, nullptr);
    {
        X11InstanceLock lock(later);
        EXPECT_FALSE(lock.Claim(LockName().c_str())) << "a later copy took a held lock";
        end.Open();  // the copies end, the winner without letting go
        for (pid_t copy : copies) waitpid(copy, nullptr, 0);
        // The server sees a client go a moment after its process has ended.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        bool claimed = false;
        while (!(claimed = lock.Claim(LockName().c_str())) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(claimed) << "the lock outlived its holder";
        EXPECT_TRUE(lock.Claim(LockName().c_str())) << "a holder claiming again keeps it";
    }
    {
        // Given up with its window: free once more.
        X11InstanceLock again(later);
        EXPECT_TRUE(again.Claim(LockName().c_str()));
    }
    close(answers[0]);
    XCloseDisplay(later);
}

}  // namespace
}  // namespace vt
