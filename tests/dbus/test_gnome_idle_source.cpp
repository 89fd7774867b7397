// GNOME's idle source against a stand-in idle monitor on a private bus: which watches it asks
// for, what it makes of their firing, and that it notices the monitor and the bus going.
#include "dbus/private_bus.h"
#include "platform/wayland/session_bus/dbus_idle.h"
#include "support/scoped_env.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <map>

namespace vt::test {
namespace {

using Event = IdleSource::Event;
constexpr int kTimeoutMs = 20000;

// Dispatches until the source tells something (or the time-out: None).
Event NextEvent(IdleSource& source, int timeoutMs = kTimeoutMs) {
    Event event = Event::None;
    PollUntil(source.Fd(), [&] { return (event = source.Dispatch()) != Event::None; }, timeoutMs);
    return event;
}

class GnomeIdleSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_bus.Ok()) << "no private dbus-daemon";
        m_monitor = m_bus.StartStandin({"--idle-monitor"});
        ASSERT_TRUE(m_monitor.Started());
        m_client = m_bus.Connect();
        ASSERT_NE(m_client, nullptr);
    }
    void TearDown() override { sd_bus_flush_close_unref(m_client); }

    // The stand-in's watches: id -> interval in ms (0: user-active).
    std::map<uint32_t, uint64_t> Watches() {
        sd_bus_message* reply = nullptr;
        std::map<uint32_t, uint64_t> watches;
        if (sd_bus_call_method(m_client, "org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
                               "example.VelvetTide.TestMonitor", "Watches", nullptr, &reply, "") < 0)
            return watches;
        uint32_t id;
        uint64_t interval;
        sd_bus_message_enter_container(reply, 'a', "(ut)");
        while (sd_bus_message_read(reply, "(ut)", &id, &interval) > 0) watches[id] = interval;
        sd_bus_message_unref(reply);
        return watches;
    }
    // The one watch of the given kind (idle or user-active); 0 when there is none or several.
    uint32_t WatchOf(bool active) {
        uint32_t found = 0;
        int count = 0;
        for (const auto& [id, interval] : Watches())
            if ((interval == 0) == active) found = id, ++count;
        return count == 1 ? found : 0;
    }
    void Test(const char* member, const char* types, uint64_t value) {
        int r = types[0] == 't'
                    ? sd_bus_call_method(m_client, "org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
                                         "example.VelvetTide.TestMonitor", member, nullptr, nullptr, "t", value)
                    : sd_bus_call_method(m_client, "org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
                                         "example.VelvetTide.TestMonitor", member, nullptr, nullptr, "u",
                                         uint32_t(value));
        ASSERT_GE(r, 0) << member;
    }
    void Fire(uint32_t id) { Test("Fire", "u", id); }

    std::unique_ptr<IdleSource> Open() {
        std::string why;
        auto source = dbus::OpenGnomeIdleSource(why);
        EXPECT_NE(source, nullptr) << why;
        return source;
    }

    PrivateBus m_bus;
    ScopedEnv m_address{"DBUS_SESSION_BUS_ADDRESS", m_bus.Address()};
    Child m_monitor;
    sd_bus* m_client = nullptr;
};

TEST_F(GnomeIdleSourceTest, CountsFromTheLastInputThenWaitsForInput) {
    auto source = Open();
    ASSERT_NE(source, nullptr);
    std::string why;
    ASSERT_TRUE(source->Arm(2, why)) << why;
    // No idle time past: a plain watch of the seconds, nothing else.
    EXPECT_EQ(Watches(), (std::map<uint32_t, uint64_t>{{WatchOf(false), 2000}}));
    Fire(WatchOf(false));
    EXPECT_EQ(NextEvent(*source), Event::Idle);
    // The idle watch is given back (mutter would fire it again) and input is waited for.
    uint32_t active = WatchOf(true);
    ASSERT_NE(active, 0u);
    EXPECT_EQ(Watches().size(), 1u);
    Fire(active);
    EXPECT_EQ(NextEvent(*source), Event::Active);
    EXPECT_TRUE(Watches().empty());
    // Armed again after the run: a fresh count.
    ASSERT_TRUE(source->Arm(2, why)) << why;
    EXPECT_NE(WatchOf(false), 0u);
}

TEST_F(GnomeIdleSourceTest, CountStartsNowWhenIdleAlready) {
    Test("SetIdletime", "t", 7000);
    auto source = Open();
    ASSERT_NE(source, nullptr);
    std::string why;
    ASSERT_TRUE(source->Arm(3, why)) << why;
    uint32_t idle = WatchOf(false), active = WatchOf(true);
    ASSERT_NE(active, 0u);
    EXPECT_EQ(Watches()[idle], 10000u);
    // Input before it ran out: from then on the count is the plain one, from that input.
    Fire(active);
    Event seen = Event::None;
    EXPECT_TRUE(PollUntil(source->Fd(), [&] {
        if (Event event = source->Dispatch(); event != Event::None) seen = event;
        return Watches() == std::map<uint32_t, uint64_t>{{WatchOf(false), 3000}};
    }, kTimeoutMs)) << "no plain count after the input";
    EXPECT_EQ(seen, Event::None);
    Fire(WatchOf(false));
    EXPECT_EQ(NextEvent(*source), Event::Idle);
}

TEST_F(GnomeIdleSourceTest, MonitorOrBusGoingIsGone) {
    for (bool wholeBus : {false, true}) {
        SCOPED_TRACE(wholeBus ? "the bus goes" : "the monitor goes");
        if (wholeBus) {
            m_monitor = m_bus.StartStandin({"--idle-monitor"});
            ASSERT_TRUE(m_monitor.Started());
        }
        auto source = Open();
        ASSERT_NE(source, nullptr);
        std::string why;
        ASSERT_TRUE(source->Arm(5, why)) << why;
        if (wholeBus)
            m_bus.Stop();
        else
            m_monitor.Kill();
        EXPECT_EQ(NextEvent(*source), Event::Gone);
        EXPECT_EQ(source->Dispatch(), Event::Gone);
    }
}

TEST_F(GnomeIdleSourceTest, NoMonitorOrNoBusIsNoSource) {
    m_monitor.Kill();
    std::string why;
    EXPECT_EQ(dbus::OpenGnomeIdleSource(why), nullptr);
    EXPECT_NE(why.find("no GNOME idle monitor"), std::string::npos) << why;
    ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vt-bus");
    why.clear();
    EXPECT_EQ(dbus::OpenGnomeIdleSource(why), nullptr);
    EXPECT_FALSE(why.empty());
}

}  // namespace
}  // namespace vt::test
