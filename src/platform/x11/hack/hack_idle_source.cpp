// The idle watcher's source on X11: MIT-SCREEN-SAVER's idle time, looked at only when the
// count could have run out.
//
//   implements: Arm as a timer for the moment the count runs out if no input comes; then one
//               query of the server's idle time, Idle when it is long enough, else a new timer
//               for the rest (so an active user costs one wake-up per count); after Idle one
//               look a second until the idle time drops (input or a reset) -> Active, and the
//               count goes on from there; the server going away (end of file, hang-up, an I/O
//               error) -> Gone, for good; one descriptor for the watcher (an epoll of the X
//               socket and the timer)
//   lacks:      the server's own screen-saver timer and its blanking are left as the user set
//               them (`xset s`); a server without MIT-SCREEN-SAVER is refused
#include "platform/x11/hack/hack_idle_source.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>
// X.h's None is a macro; here it would stand for the idle source's Event::None.
#undef None

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/idle_events.h"
#include "platform/x11/x11_monotonic_clock.h"

namespace vt::hack {

namespace {

using Event = IdleSource::Event;

// How often an idle session is looked at for input, between Idle and Active.
constexpr int64_t ACTIVITY_LOOK_MS = 1000;
// A timer may fire a little before the server's millisecond clock says the time is up.
constexpr int64_t SLACK_MS = 20;

int64_t NowMs() { return MonotonicClock().NowNs() / 1000000; }

// Xlib calls this when the connection fails under a request; returning keeps the process
// alive (the display is dead from then on, which Gone tells the watcher).
int QuietIOError(Display*) { return 0; }
void MarkGone(Display*, void* data) { *static_cast<bool*>(data) = true; }

// The source's whole state.
struct X11IdleState {
    Display* display = nullptr;
    XScreenSaverInfo* info = nullptr;
    int epoll = -1;
    int timer = -1;
    bool gone = false;  // set by Xlib's I/O error handler too
    IdleEvents events;
    int64_t needMs = 0;        // the count armed
    int64_t armedAtMs = 0;     // when it was armed
    bool idle = false;         // Idle reported, Active not yet
    unsigned long lastIdleMs = 0;  // the idle time seen last while idle
};

class X11IdleSource final : public IdleSource {
public:
    explicit X11IdleSource(std::unique_ptr<X11IdleState> state) : m_s(std::move(state)) {}
    ~X11IdleSource() override {
        if (m_s->info) XFree(m_s->info);
        // A dead connection is left as it is: closing it would write to it.
        if (!m_s->gone) XCloseDisplay(m_s->display);
        close(m_s->timer);
        close(m_s->epoll);
    }

    std::string Describe() const override {
        return std::string("MIT-SCREEN-SAVER of the X server \"") + DisplayString(m_s->display) + "\"";
    }

    bool Arm(unsigned seconds, std::string& why) override {
        X11IdleState& s = *m_s;
        if (s.gone) return why = "the X server went away", false;
        s.events.Clear();
        s.needMs = int64_t(seconds) * 1000;
        s.armedAtMs = NowMs();
        s.idle = false;
        TimerIn(s.needMs);
        return true;
    }

    int Fd() const override { return m_s->epoll; }

    Event Dispatch() override {
        X11IdleState& s = *m_s;
        if (!s.gone && s.events.Empty()) {
            ReadConnection();
            uint64_t expirations = 0;
            if (!s.gone && read(s.timer, &expirations, sizeof expirations) == sizeof expirations) Look();
        }
        if (s.gone) s.events.Lose();
        return s.events.Next();
    }

private:
    void TimerIn(int64_t ms) {
        ms = std::max<int64_t>(ms, 1);
        itimerspec when{};
        when.it_value.tv_sec = ms / 1000;
        when.it_value.tv_nsec = (ms % 1000) * 1000000;
        timerfd_settime(m_s->timer, 0, &when, nullptr);
    }

    void Lost() {
        m_s->gone = true;
        m_s->events.Lose();
    }

    // We ask for no events, but whatever the server sends is read, so that the descriptor
    // does not stay readable; a closed connection is the server gone.
    void ReadConnection() {
        const int fd = ConnectionNumber(m_s->display);
        pollfd in{fd, POLLIN, 0};
        if (poll(&in, 1, 0) <= 0) return;
        char byte;
        if ((in.revents & (POLLHUP | POLLERR)) || recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0) return Lost();
        while (!m_s->gone && XPending(m_s->display) > 0) {
            XEvent event;
            XNextEvent(m_s->display, &event);
        }
    }

    // The timer ran out: where the count stands by the server's idle time.
    void Look() {
        X11IdleState& s = *m_s;
        if (!XScreenSaverQueryInfo(s.display, DefaultRootWindow(s.display), s.info) || s.gone) return Lost();
        const unsigned long idleMs = s.info->idle;
        if (s.idle) {
            if (idleMs < s.lastIdleMs) {
                // Input (or a reset) came: the count goes on from it.
                s.idle = false;
                s.events.Push(Event::Active);
                TimerIn(s.needMs - int64_t(idleMs));
            } else {
                s.lastIdleMs = idleMs;
                TimerIn(ACTIVITY_LOOK_MS);
            }
            return;
        }
        // From the later of the arming and the last input.
        const int64_t quiet = std::min<int64_t>(int64_t(idleMs), NowMs() - s.armedAtMs);
        if (quiet + SLACK_MS >= s.needMs) {
            s.idle = true;
            s.lastIdleMs = idleMs;
            s.events.Push(Event::Idle);
            TimerIn(ACTIVITY_LOOK_MS);
        } else {
            TimerIn(s.needMs - quiet);
        }
    }

    std::unique_ptr<X11IdleState> m_s;
};

}  // namespace

std::unique_ptr<IdleSource> OpenX11IdleSource(std::string& why) {
    auto s = std::make_unique<X11IdleState>();
    s->display = XOpenDisplay(nullptr);
    if (!s->display) {
        const char* name = std::getenv("DISPLAY");
        return why = std::string("cannot open the X display \"") + (name ? name : "") + "\"", nullptr;
    }
    XSetIOErrorHandler(QuietIOError);
    XSetIOErrorExitHandler(s->display, MarkGone, &s->gone);
    int eventBase = 0, errorBase = 0;
    s->info = XScreenSaverQueryExtension(s->display, &eventBase, &errorBase) ? XScreenSaverAllocInfo() : nullptr;
    s->timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    s->epoll = epoll_create1(EPOLL_CLOEXEC);
    std::string problem;
    if (!s->info) {
        problem = "the X server has no MIT-SCREEN-SAVER extension";
    } else if (s->timer < 0 || s->epoll < 0) {
        problem = "cannot make a timer";
    } else {
        epoll_event x{}, t{};
        x.events = t.events = EPOLLIN;
        x.data.fd = ConnectionNumber(s->display);
        t.data.fd = s->timer;
        if (epoll_ctl(s->epoll, EPOLL_CTL_ADD, x.data.fd, &x) != 0 || epoll_ctl(s->epoll, EPOLL_CTL_ADD, s->timer, &t) != 0)
            problem = "cannot watch the X connection";
    }
    auto source = std::make_unique<X11IdleSource>(std::move(s));
    if (!problem.empty()) return why = problem, nullptr;
    return source;
}

}  // namespace vt::hack
