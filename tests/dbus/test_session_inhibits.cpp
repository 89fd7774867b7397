// The session's inhibits against a private bus: a stand-in org.gnome.SessionManager, and the
// org.freedesktop.ScreenSaver service the watcher serves itself, called as players call it.
#include "dbus/private_bus.h"
#include "platform/wayland/session_bus/dbus_idle.h"
#include "support/scoped_env.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <future>

namespace vt::test {
namespace {

using Sources = std::vector<std::unique_ptr<InhibitSource>>;

// Dispatches `source` until IsInhibited() is `wanted`; false after the time-out.
bool WaitInhibited(InhibitSource& source, bool wanted, int timeoutMs = 20000) {
    return PollUntil(source.Fd(), [&] {
        source.Dispatch();
        return source.IsInhibited() == wanted;
    }, timeoutMs);
}

// Runs a player's call on another thread while `service` answers it here (the service is the
// watcher's own, served only when dispatched); the call's result.
template <typename Call>
auto WhileServing(InhibitSource& service, Call call) {
    auto result = std::async(std::launch::async, call);
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        struct pollfd fd = {service.Fd(), POLLIN, 0};
        poll(&fd, 1, 10);
        service.Dispatch();
    }
    return result.get();
}

InhibitSource* Find(const Sources& sources, const std::string& word) {
    for (const auto& source : sources)
        if (source->Describe().find(word) != std::string::npos) return source.get();
    return nullptr;
}

class SessionInhibitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_bus.Ok()) << "no private dbus-daemon";
        m_manager = m_bus.StartStandin({"--session-manager"});
        ASSERT_TRUE(m_manager.Started());
        m_player = m_bus.Connect();
        ASSERT_NE(m_player, nullptr);
    }
    void TearDown() override { sd_bus_flush_close_unref(m_player); }

    uint32_t ManagerInhibit(uint32_t flags) {
        sd_bus_message* reply = nullptr;
        uint32_t cookie = 0;
        EXPECT_GE(sd_bus_call_method(m_player, "org.gnome.SessionManager", "/org/gnome/SessionManager",
                                     "org.gnome.SessionManager", "Inhibit", nullptr, &reply, "susu", "player", 0u,
                                     "video", flags),
                  0);
        if (reply) sd_bus_message_read(reply, "u", &cookie);
        sd_bus_message_unref(reply);
        return cookie;
    }
    void ManagerUninhibit(uint32_t cookie) {
        EXPECT_GE(sd_bus_call_method(m_player, "org.gnome.SessionManager", "/org/gnome/SessionManager",
                                     "org.gnome.SessionManager", "Uninhibit", nullptr, nullptr, "u", cookie),
                  0);
    }
    // Inhibit on the ScreenSaver service at `path`, from `bus`; the cookie (0 on failure).
    static uint32_t ScreenSaverInhibit(sd_bus* bus, const char* path) {
        sd_bus_message* reply = nullptr;
        uint32_t cookie = 0;
        sd_bus_call_method(bus, "org.freedesktop.ScreenSaver", path, "org.freedesktop.ScreenSaver", "Inhibit",
                           nullptr, &reply, "ss", "player", "video");
        if (reply) sd_bus_message_read(reply, "u", &cookie);
        sd_bus_message_unref(reply);
        return cookie;
    }
    static void ScreenSaverUnInhibit(sd_bus* bus, uint32_t cookie) {
        EXPECT_GE(sd_bus_call_method(bus, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                     "org.freedesktop.ScreenSaver", "UnInhibit", nullptr, nullptr, "u", cookie),
                  0);
    }

    PrivateBus m_bus;
    ScopedEnv m_address{"DBUS_SESSION_BUS_ADDRESS", m_bus.Address()};
    Child m_manager;
    sd_bus* m_player = nullptr;
};

TEST_F(SessionInhibitsTest, SessionManagerIdleFlagInhibits) {
    Sources sources = dbus::OpenSessionInhibits();
    InhibitSource* manager = Find(sources, "org.gnome.SessionManager");
    ASSERT_NE(manager, nullptr);
    EXPECT_FALSE(manager->IsInhibited());
    // Log-out (1) and suspend (4) keep no screen awake; idle (8) does, alone or with others.
    uint32_t suspend = ManagerInhibit(1 | 4);
    EXPECT_FALSE(WaitInhibited(*manager, true, 300));
    uint32_t idle = ManagerInhibit(4 | 8);
    EXPECT_TRUE(WaitInhibited(*manager, true));
    ManagerUninhibit(suspend);
    EXPECT_FALSE(WaitInhibited(*manager, false, 300));
    ManagerUninhibit(idle);
    EXPECT_TRUE(WaitInhibited(*manager, false));
}

TEST_F(SessionInhibitsTest, InhibitEndsWhenManagerGoes) {
    ManagerInhibit(8);
    Sources sources = dbus::OpenSessionInhibits();
    InhibitSource* manager = Find(sources, "org.gnome.SessionManager");
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->IsInhibited());
    m_manager.Kill();
    EXPECT_TRUE(WaitInhibited(*manager, false));
}

TEST_F(SessionInhibitsTest, ScreenSaverCookiesAreTheHolders) {
    Sources sources = dbus::OpenSessionInhibits();
    InhibitSource* service = Find(sources, "org.freedesktop.ScreenSaver");
    ASSERT_NE(service, nullptr);
    sd_bus* other = m_bus.Connect();
    ASSERT_NE(other, nullptr);
    // Players call either path; each inhibit holds until its own holder takes it back.
    auto inhibit = [&](sd_bus* bus, const char* path) {
        return WhileServing(*service, [=] { return ScreenSaverInhibit(bus, path); });
    };
    auto unInhibit = [&](sd_bus* bus, uint32_t cookie) {
        WhileServing(*service, [=] { ScreenSaverUnInhibit(bus, cookie); });
    };
    uint32_t first = inhibit(m_player, "/org/freedesktop/ScreenSaver");
    uint32_t second = inhibit(m_player, "/ScreenSaver");
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, first);
    EXPECT_TRUE(WaitInhibited(*service, true));
    unInhibit(other, first);
    unInhibit(other, second);
    EXPECT_FALSE(WaitInhibited(*service, false, 300));
    unInhibit(m_player, first);
    EXPECT_FALSE(WaitInhibited(*service, false, 300));
    unInhibit(m_player, second);
    EXPECT_TRUE(WaitInhibited(*service, false));
    // A holder that leaves the bus takes its inhibits along.
    ASSERT_NE(inhibit(other, "/org/freedesktop/ScreenSaver"), 0u);
    EXPECT_TRUE(WaitInhibited(*service, true));
    sd_bus_flush_close_unref(other);
    EXPECT_TRUE(WaitInhibited(*service, false));
}

TEST_F(SessionInhibitsTest, ScreenSaverHolderGoneFirstHoldsNothing) {
    Sources sources = dbus::OpenSessionInhibits();
    InhibitSource* service = Find(sources, "org.freedesktop.ScreenSaver");
    ASSERT_NE(service, nullptr);
    // A player that asks and leaves the bus before the service reads its call.
    sd_bus* player = m_bus.Connect();
    ASSERT_NE(player, nullptr);
    sd_bus_message* call = nullptr;
    ASSERT_GE(sd_bus_message_new_method_call(player, &call, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                             "org.freedesktop.ScreenSaver", "Inhibit"),
              0);
    ASSERT_GE(sd_bus_message_append(call, "ss", "player", "video"), 0);
    ASSERT_GE(sd_bus_send(player, call, nullptr), 0);
    sd_bus_message_unref(call);
    sd_bus_flush_close_unref(player);
    // Two round trips of another caller: by then the service has read the player's call (the
    // bus read it before the player's end), and may hold its inhibit a moment, until it learns
    // that the player is gone.
    for (int trip = 0; trip < 2; ++trip)
        WhileServing(*service, [&] {
            return sd_bus_call_method(m_player, "org.freedesktop.ScreenSaver", "/ScreenSaver",
                                      "org.freedesktop.ScreenSaver", "GetActive", nullptr, nullptr, "");
        });
    EXPECT_TRUE(WaitInhibited(*service, false));
}

TEST_F(SessionInhibitsTest, OnlyWhatTheBusOffers) {
    Sources first = dbus::OpenSessionInhibits();
    EXPECT_EQ(first.size(), 2u);
    // The ScreenSaver name is held now (as a desktop's own service would hold it): the second
    // list has only the session manager's.
    Sources second = dbus::OpenSessionInhibits();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(Find(second, "org.gnome.SessionManager"), nullptr);
    m_manager.Kill();
    first.clear();
    Sources third = dbus::OpenSessionInhibits();
    ASSERT_EQ(third.size(), 1u);
    EXPECT_NE(Find(third, "org.freedesktop.ScreenSaver"), nullptr);
    ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vt-bus");
    EXPECT_TRUE(dbus::OpenSessionInhibits().empty());
}

}  // namespace
}  // namespace vt::test
