// The idle watcher on GNOME: mutter 43 headless in a session bus of its own, its idle time from
// org.gnome.Mutter.IdleMonitor, input through a remote-desktop session, pictures through its
// screen cast; the session manager's idle inhibit from a stand-in (vt-test-bus-standin), as
// no gnome-session runs here. One mutter for the whole suite: its cases run in this order,
// the last one ends it.
#include <gtest/gtest.h>

#include "desktop_idle_checks.h"
#include "mutter_session.h"

namespace vt::e2e {
namespace {

constexpr unsigned kSeconds = 1;

class GnomeIdleWatcher : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_mutter = new MutterSession(640, 480);
        if (s_mutter->Ok())
            s_manager = new Process(s_mutter->Desktop().StartClient({VT_E2E_BUS_STANDIN, "--session-manager"}, {},
                                                                    (s_mutter->Desktop().RuntimeDir() / "standin.log").string()));
    }
    static void TearDownTestSuite() {
        delete s_manager;
        delete s_mutter;
        s_manager = nullptr;
        s_mutter = nullptr;
    }
    void SetUp() override {
        if (!FindOnPath("mutter").size()) GTEST_SKIP() << "no mutter installed";
        if (!s_mutter->Ok()) GTEST_SKIP() << "mutter cannot start here: " << s_mutter->Error();
        ASSERT_TRUE(s_mutter->Desktop().CompositorRunning()) << "mutter went: " << s_mutter->Desktop().LogTail();
    }
    IdleDesktop Desktop() {
        return {[](const std::vector<std::string>& argv, const Environment& env, const std::string& err) {
                    return s_mutter->Desktop().StartClient(argv, env, err);
                },
                640, 480, [] { return s_mutter->Capture(); },
                [](bool key) { return key ? s_mutter->PressKey(1) : s_mutter->MovePointer(7, 5); }};
    }
    // The stand-in session manager's idle inhibit (flag 8), as a player asks for it.
    static bool Inhibit(uint32_t& cookie) {
        sd_bus_message* reply = nullptr;
        if (sd_bus_call_method(s_mutter->Desktop().Bus(), "org.gnome.SessionManager", "/org/gnome/SessionManager",
                               "org.gnome.SessionManager", "Inhibit", nullptr, &reply, "susu", "vt-test", 0u, "video",
                               8u) < 0)
            return false;
        const bool read = sd_bus_message_read(reply, "u", &cookie) >= 0;
        sd_bus_message_unref(reply);
        return read;
    }
    static bool Uninhibit(uint32_t cookie) {
        return sd_bus_call_method(s_mutter->Desktop().Bus(), "org.gnome.SessionManager", "/org/gnome/SessionManager",
                                  "org.gnome.SessionManager", "Uninhibit", nullptr, nullptr, "u", cookie) >= 0;
    }

    static MutterSession* s_mutter;
    static Process* s_manager;
};
MutterSession* GnomeIdleWatcher::s_mutter = nullptr;
Process* GnomeIdleWatcher::s_manager = nullptr;

TEST_F(GnomeIdleWatcher, IdleRunsAgainAfterInput) {
    IdleDesktop desktop = Desktop();
    ExpectIdleRunsAgainAfterInput(desktop, kSeconds);
}

TEST_F(GnomeIdleWatcher, SessionInhibitHoldsOff) {
    ASSERT_TRUE(WaitUntil([] {
        sd_bus_message* reply = nullptr;
        int has = 0;
        if (sd_bus_call_method(s_mutter->Desktop().Bus(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", "NameHasOwner", nullptr, &reply, "s", "org.gnome.SessionManager") >= 0)
            sd_bus_message_read(reply, "b", &has);
        sd_bus_message_unref(reply);
        return has != 0;
    }, kWindowTimeout)) << "the stand-in session manager is not on the bus";
    IdleDesktop desktop = Desktop();
    uint32_t cookie = 0;
    ExpectNothingStartsWhileHeld(desktop, kSeconds, [&] { return Inhibit(cookie); }, [&] { return Uninhibit(cookie); });
}

TEST_F(GnomeIdleWatcher, SigtermEndsWatcherAndRun) {
    IdleDesktop desktop = Desktop();
    ExpectSigtermEndsWatcherAndRun(desktop, kSeconds);
}

// The last case: mutter goes.
TEST_F(GnomeIdleWatcher, EndsWithTheCompositor) {
    IdleDesktop desktop = Desktop();
    ExpectWatcherEndsWithSession(desktop, 60, [] { s_mutter->Desktop().KillCompositor(true); });
}

}  // namespace
}  // namespace vt::e2e
