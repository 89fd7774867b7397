// The idle watcher's source on Wayland: the compositor's own count of the seat's idle time.
//
//   implements: ext-idle-notify-v1 (kwin 5.27 and later wlroots) first, org_kde_kwin_idle
//               (sway 1.7, kwin) where only that is offered; a fresh notification object per
//               Arm, so that the count starts again; idled/idle -> Idle, resumed -> Active;
//               the compositor going away (hang-up, a failed read or flush) -> Gone, for good;
//               reads that never block (the watcher polls our descriptor with its others)
//   lacks:      a second seat (the first one named counts); idle inhibitors are the
//               compositor's to honour (both protocols say it does), nothing of ours
#include "platform/wayland/wl_idle_source.h"

#include <poll.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/quoted_text.h"
#include "ext-idle-notify-v1-client-protocol.h"
#include "platform/idle_events.h"
#include "platform/wayland/wl_connect.h"
#include "platform/wayland/wl_protocols.h"
#if VT_WL_KDE_IDLE
#include "kde-idle-client-protocol.h"
#endif

namespace vt::wl {

namespace {

using Event = IdleSource::Event;

// The source's whole state: the connection, the globals it needs, the one notification of
// the current count and what it reported since the last Dispatch.
struct WlIdleState {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    ext_idle_notifier_v1* notifier = nullptr;
    ext_idle_notification_v1* notification = nullptr;
#if VT_WL_KDE_IDLE
    org_kde_kwin_idle* kdeIdle = nullptr;
    org_kde_kwin_idle_timeout* kdeTimeout = nullptr;
#endif
    IdleEvents events;
};

void Report(WlIdleState& state, Event event) { state.events.Push(event); }

void Idled(void* data, ext_idle_notification_v1*) { Report(*static_cast<WlIdleState*>(data), Event::Idle); }
void Resumed(void* data, ext_idle_notification_v1*) { Report(*static_cast<WlIdleState*>(data), Event::Active); }
const ext_idle_notification_v1_listener NOTIFICATION_LISTENER = {Idled, Resumed};

#if VT_WL_KDE_IDLE
void KdeIdle(void* data, org_kde_kwin_idle_timeout*) { Report(*static_cast<WlIdleState*>(data), Event::Idle); }
void KdeResumed(void* data, org_kde_kwin_idle_timeout*) { Report(*static_cast<WlIdleState*>(data), Event::Active); }
const org_kde_kwin_idle_timeout_listener KDE_TIMEOUT_LISTENER = {KdeIdle, KdeResumed};
#endif

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    WlIdleState& state = *static_cast<WlIdleState*>(data);
    if (std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0 && !state.notifier) {
        state.notifier =
            static_cast<ext_idle_notifier_v1*>(wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
#if VT_WL_KDE_IDLE
    } else if (std::strcmp(interface, org_kde_kwin_idle_interface.name) == 0 && !state.kdeIdle) {
        state.kdeIdle = static_cast<org_kde_kwin_idle*>(wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1));
#endif
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !state.seat) {
        state.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    }
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener REGISTRY_LISTENER = {Global, GlobalRemove};

class WaylandIdleSource final : public IdleSource {
public:
    explicit WaylandIdleSource(std::unique_ptr<WlIdleState> state, std::string name)
        : m_state(std::move(state)), m_name(std::move(name)) {}

    ~WaylandIdleSource() override {
        WlIdleState& s = *m_state;
        DropCount();
        if (s.notifier) ext_idle_notifier_v1_destroy(s.notifier);
#if VT_WL_KDE_IDLE
        if (s.kdeIdle) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(s.kdeIdle));
#endif
        if (s.seat) wl_seat_destroy(s.seat);
        if (s.registry) wl_registry_destroy(s.registry);
        wl_display_flush(s.display);
        wl_display_disconnect(s.display);
    }

    std::string Describe() const override {
        const char* protocol = m_state->notifier ? "ext-idle-notify-v1" : "org_kde_kwin_idle";
        return std::string(protocol) + " of the Wayland compositor \"" + m_name + "\"";
    }

    bool Arm(unsigned seconds, std::string& why) override {
        WlIdleState& s = *m_state;
        if (s.events.Gone()) return why = "the Wayland compositor went away", false;
        DropCount();
        s.events.Clear();
        const uint32_t ms = seconds * 1000u;
        if (s.notifier) {
            s.notification = ext_idle_notifier_v1_get_idle_notification(s.notifier, ms, s.seat);
            ext_idle_notification_v1_add_listener(s.notification, &NOTIFICATION_LISTENER, &s);
        }
#if VT_WL_KDE_IDLE
        else {
            s.kdeTimeout = org_kde_kwin_idle_get_idle_timeout(s.kdeIdle, s.seat, ms);
            org_kde_kwin_idle_timeout_add_listener(s.kdeTimeout, &KDE_TIMEOUT_LISTENER, &s);
        }
#endif
        if (wl_display_flush(s.display) < 0 && errno != EAGAIN) {
            s.events.Lose();
            return why = "the Wayland compositor went away", false;
        }
        return true;
    }

    int Fd() const override { return wl_display_get_fd(m_state->display); }

    // The answer to all asked so far (the globals) by `deadlineMs`, read as Dispatch reads;
    // false when it did not come (the connection failed, or nothing answered in time).
    bool AnsweredBy(int64_t deadlineMs) {
        WlIdleState& s = *m_state;
        bool answered = false;
        wl_callback* sync = AskForAnswer(s.display, answered);
        for (;;) {
            ReadWithoutWaiting();
            if (answered) return true;
            const int64_t left = deadlineMs - NowMs();
            if (s.events.Gone() || left <= 0) break;
            pollfd in{wl_display_get_fd(s.display), POLLIN, 0};
            poll(&in, 1, static_cast<int>(left));
        }
        wl_callback_destroy(sync);  // `answered` goes with this call
        return false;
    }

    Event Dispatch() override {
        WlIdleState& s = *m_state;
        if (!s.events.Gone() && s.events.Empty()) ReadWithoutWaiting();
        return s.events.Next();
    }

private:
    void DropCount() {
        WlIdleState& s = *m_state;
        if (s.notification) ext_idle_notification_v1_destroy(s.notification);
        s.notification = nullptr;
#if VT_WL_KDE_IDLE
        if (s.kdeTimeout) org_kde_kwin_idle_timeout_release(s.kdeTimeout);
        s.kdeTimeout = nullptr;
#endif
    }

    // What the compositor sent, read only when it is there; any failure is the end of it.
    void ReadWithoutWaiting() {
        WlIdleState& s = *m_state;
        wl_display* d = s.display;
        while (wl_display_prepare_read(d) != 0) {
            if (wl_display_dispatch_pending(d) < 0) return Lost();
        }
        if (wl_display_flush(d) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(d);
            return Lost();
        }
        pollfd in{wl_display_get_fd(d), POLLIN, 0};
        if (poll(&in, 1, 0) > 0) {
            if (wl_display_read_events(d) < 0) return Lost();
        } else {
            wl_display_cancel_read(d);
        }
        if (wl_display_dispatch_pending(d) < 0) Lost();
    }

    void Lost() { m_state->events.Lose(); }

    std::unique_ptr<WlIdleState> m_state;
    std::string m_name;
};

}  // namespace

std::unique_ptr<IdleSource> OpenWaylandIdleSource(std::string& why, bool& reached) {
    reached = false;
    // Only a name we were given, as for the runs (an X session never guesses "wayland-0").
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (!name || !*name) return why = "no Wayland compositor named ($WAYLAND_DISPLAY)", nullptr;
    // Reached as the runs reach it: a socket that accepts or answers nothing is given up on.
    const std::string path = SocketPath(name);
    const std::string socket = Quoted(path.empty() ? name : path);
    const int64_t deadline = NowMs() + ANSWER_SECONDS * 1000;
    QuietLibwayland();
    auto state = std::make_unique<WlIdleState>();
    const char* handed = std::getenv("WAYLAND_SOCKET");
    if (handed && *handed) {
        state->display = wl_display_connect(nullptr);
    } else {
        int error = 0;
        const int fd = ConnectSocket(path, deadline, error);
        if (fd < 0 && error == ETIMEDOUT) {
            reached = true;
            return why = NoAnswerText(socket, TooLateText(false)), nullptr;
        }
        if (fd >= 0) state->display = wl_display_connect_to_fd(fd);
    }
    if (!state->display) return why = std::string("cannot reach the Wayland compositor \"") + name + "\"", nullptr;
    reached = true;
    state->registry = wl_display_get_registry(state->display);
    wl_registry_add_listener(state->registry, &REGISTRY_LISTENER, state.get());
    WlIdleState& globals = *state;
    // The source owns the connection from here, so that every way out frees it.
    auto source = std::make_unique<WaylandIdleSource>(std::move(state), name);
    std::string problem;
    if (!source->AnsweredBy(deadline)) {
        problem = globals.events.Gone() ? NoFirstAnswerText(globals.display, socket)
                                        : NoAnswerText(socket, TooLateText(true));
    } else {
        bool idleProtocol = globals.notifier != nullptr;
#if VT_WL_KDE_IDLE
        idleProtocol |= globals.kdeIdle != nullptr;
#endif
        if (!idleProtocol) problem = "the Wayland compositor offers no idle protocol";
        if (!globals.seat) problem = "the Wayland compositor offers no seat";
    }
    if (!problem.empty()) return why = problem, nullptr;
    return source;
}

}  // namespace vt::wl
