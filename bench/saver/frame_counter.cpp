// Counts the frames that reach the screen of $DISPLAY, from outside the program that draws
// them: every put that covers the whole root shows up as one damage rectangle of the root's
// size, stamped with the server's time (milliseconds). Prints how many came in the given
// seconds, their rate, and how many refresh periods went by without one.
//
//   vt-bench-frame-counter SECONDS [--wait-first SECONDS]
//
// Output (one line): frames N fps F missed M period_ms P
// --wait-first: wait up to that long for the first whole-screen frame before counting
// (exit 1 if none came).
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xrandr.h>
#include <poll.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

double NowSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The refresh period of the mode in force on the first output that has one, 60 Hz otherwise,
// as the saver paces itself.
double RefreshPeriodMs(Display* display, Window root) {
    double hz = 60.0;
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(display, root);
    if (res == nullptr) return 1000.0 / hz;
    for (int c = 0; c < res->ncrtc; ++c) {
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, res, res->crtcs[c]);
        if (crtc == nullptr) continue;
        for (int m = 0; m < res->nmode && crtc->mode != None; ++m) {
            const XRRModeInfo& mode = res->modes[m];
            if (mode.id != crtc->mode || mode.hTotal == 0 || mode.vTotal == 0) continue;
            const double rate = static_cast<double>(mode.dotClock) /
                                (static_cast<double>(mode.hTotal) * static_cast<double>(mode.vTotal));
            if (rate > 1.0) hz = rate;
        }
        XRRFreeCrtcInfo(crtc);
    }
    XRRFreeScreenResources(res);
    return 1000.0 / hz;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: vt-bench-frame-counter SECONDS [--wait-first SECONDS]\n");
        return 2;
    }
    const double seconds = std::atof(argv[1]);
    double waitFirst = 0;
    if (argc >= 4 && std::strcmp(argv[2], "--wait-first") == 0) waitFirst = std::atof(argv[3]);

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "vt-bench-frame-counter: cannot open the display\n");
        return 2;
    }
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "vt-bench-frame-counter: the server has no DAMAGE extension\n");
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    const int width = DisplayWidth(display, DefaultScreen(display));
    const int height = DisplayHeight(display, DefaultScreen(display));
    const double periodMs = RefreshPeriodMs(display, root);
    XDamageCreate(display, root, XDamageReportRawRectangles);
    XSync(display, False);

    std::vector<Time> stamps;
    bool counting = waitFirst <= 0;
    const double start = NowSeconds();
    double countFrom = start;
    for (;;) {
        const double now = NowSeconds();
        if (!counting && now - start > waitFirst) return 1;
        if (counting && now - countFrom >= seconds) break;
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != damageEvent + XDamageNotify) continue;
            const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
            if (damage.area.width != width || damage.area.height != height) continue;
            if (!counting) {
                counting = true;
                countFrom = NowSeconds();
                continue;
            }
            stamps.push_back(damage.timestamp);
            if (std::getenv("VT_COUNTER_TRACE")) std::fprintf(stderr, "%lu %.3f\n", damage.timestamp, NowSeconds() - countFrom);
        }
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, 5);
    }

    // Periods without a frame: those that the span from the first frame to the last holds,
    // less the frames that came. A frame that is a little late each time adds up as well as
    // one that skips a whole period.
    long missed = 0;
    if (stamps.size() > 1) {
        const double span = static_cast<double>(stamps.back() - stamps.front());
        missed = std::lround(span / periodMs) + 1 - static_cast<long>(stamps.size());
        if (missed < 0) missed = 0;
    }
    // The rate over the span the frames cover: the first whole-screen damage may be the
    // covering window rather than a frame, and the window may close before the last period.
    double fps = 0;
    if (stamps.size() > 1) {
        fps = 1000.0 * static_cast<double>(stamps.size() - 1) /
              static_cast<double>(stamps.back() - stamps.front());
    }
    std::printf("frames %zu fps %.2f missed %ld period_ms %.3f\n", stamps.size(), fps, missed,
                periodMs);
    XCloseDisplay(display);
    return 0;
}
