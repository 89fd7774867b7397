#include "platform/x11/x11_mode_guardian.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace vt {

static_assert(sizeof(RRCrtc) == sizeof(unsigned long) && sizeof(RRMode) == sizeof(unsigned long) &&
              sizeof(RROutput) == sizeof(unsigned long) && sizeof(Rotation) == sizeof(unsigned short));

namespace {

// The descriptor the guardian keeps its end of the socket on; everything above it is closed.
constexpr int GUARDIAN_CHANNEL_FD = 3;

// ---- what the guardian sees and does on the server ----

bool ShowsSetup(Display* display, const CrtcSetup& setup) {
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    if (!res) return false;
    XRRCrtcInfo* info = XRRGetCrtcInfo(display, res, setup.crtc);
    int width = 0, height = 0;
    const bool shows = info && info->mode == setup.mode && RootSize(display, width, height) &&
                       width == setup.screenWidth && height == setup.screenHeight;
    if (info) XRRFreeCrtcInfo(info);
    XRRFreeScreenResources(res);
    return shows;
}

// The screen must hold the CRTC at every step: it grows first to cover both the old and the new
// picture, the CRTC switches, then the screen takes the new size. The caller holds the server.
bool ApplyCrtcSetup(Display* display, const CrtcSetup& setup) {
    const Window root = DefaultRootWindow(display);
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(display, root);
    int oldW = 0, oldH = 0;
    if (!res || !RootSize(display, oldW, oldH)) {
        if (res) XRRFreeScreenResources(res);
        return false;
    }
    // Sizes in between keep the set-up's pixels per millimetre.
    auto setScreen = [&](int w, int h) {
        const auto mm = [](int pixels, int mm, int of) {
            return of > 0 ? static_cast<int>(static_cast<long long>(pixels) * mm / of) : mm;
        };
        XRRSetScreenSize(display, root, w, h, mm(w, setup.mmWidth, setup.screenWidth),
                         mm(h, setup.mmHeight, setup.screenHeight));
    };
    const int growW = std::max(oldW, setup.screenWidth), growH = std::max(oldH, setup.screenHeight);
    const bool grows = growW != oldW || growH != oldH;
    if (grows) setScreen(growW, growH);
    std::vector<RROutput> outputs(setup.outputs.begin(), setup.outputs.end());
    const bool ok = XRRSetCrtcConfig(display, res, setup.crtc, CurrentTime, setup.x, setup.y, setup.mode,
                                     setup.rotation, outputs.data(),
                                     static_cast<int>(outputs.size())) == RRSetConfigSuccess;
    if (ok && (setup.screenWidth != growW || setup.screenHeight != growH))
        setScreen(setup.screenWidth, setup.screenHeight);
    if (!ok && grows) setScreen(oldW, oldH);
    XRRFreeScreenResources(res);
    XSync(display, False);
    return ok;
}

// ---- the guardian process ----

// Its connection is its own: a failed request only means the restore did not work out.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// The server has gone, and the mode with it: nothing left to guard.
int EndWithServer(Display*) { _exit(0); }

// The guardian leaves its process group's and its terminal's signals alone (it has a session
// of its own, and ignores them should they come anyway). SIGTERM sent to it alone ends it: the
// one who sent it wants it gone. The faults keep their handlers (a sanitizer's report).
// It is born with every signal blocked, so none can arrive under the saver's dispositions.
void SetGuardianSignals() {
    for (int signal = 1; signal < NSIG; ++signal) {
        if (signal == SIGKILL || signal == SIGSTOP || signal == SIGSEGV || signal == SIGBUS ||
            signal == SIGFPE || signal == SIGILL || signal == SIGABRT || signal == SIGTRAP ||
            signal == SIGSYS)
            continue;
        struct sigaction action = {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);  // the C library's own signals refuse; that is fine
    }
    for (int signal : {SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU})
        std::signal(signal, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Of what the saver had open, the guardian keeps stderr and its end of the socket. Above all
// it lets go of the saver's X connection: while any process holds it, the server would not see
// the saver go, and its windows and grabs would stay.
void KeepOnlyOwnDescriptors(int channel, int saverConnection) {
    if (channel != GUARDIAN_CHANNEL_FD) dup2(channel, GUARDIAN_CHANNEL_FD);
    const int nothing = open("/dev/null", O_RDWR);
    if (nothing >= 0) {
        dup2(nothing, STDIN_FILENO);
        dup2(nothing, STDOUT_FILENO);
        if (saverConnection == STDERR_FILENO) dup2(nothing, STDERR_FILENO);
    }
    if (close_range(GUARDIAN_CHANNEL_FD + 1, ~0U, 0) != 0) {
        const long most = sysconf(_SC_OPEN_MAX);
        for (long fd = GUARDIAN_CHANNEL_FD + 1; fd < (most > 0 ? most : 1024); ++fd)
            close(static_cast<int>(fd));
    }
}

// Waits for the saver's word. True when the saver went away without saying it had restored
// the set-up; `target` then holds the last set-up it said it was putting on (crtc 0: none).
bool SaverDiedSwitched(Display* display, CrtcSetup& target) {
    std::string said;
    for (;;) {
        pollfd watched[2] = {{GUARDIAN_CHANNEL_FD, POLLIN, 0}, {ConnectionNumber(display), POLLIN, 0}};
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (watched[1].revents) {
            // Nothing is asked for, so this is the server going away (Xlib then ends us) or an
            // event nobody needs.
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
            }
        }
        if (!watched[0].revents) continue;
        char buffer[256];
        const ssize_t got = recv(GUARDIAN_CHANNEL_FD, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return target.crtc != 0;  // the saver has gone
        said.append(buffer, static_cast<size_t>(got));
        for (size_t end; (end = said.find('\n')) != std::string::npos; said.erase(0, end + 1)) {
            const std::string line = said.substr(0, end);
            unsigned long crtc = 0, mode = 0;
            int width = 0, height = 0;
            if (line == "restored") return false;
            if (std::sscanf(line.c_str(), "target %lu %lu %d %d", &crtc, &mode, &width, &height) == 4) {
                target.crtc = crtc;
                target.mode = mode;
                target.screenWidth = width;
                target.screenHeight = height;
            }
        }
    }
}

[[noreturn]] void GuardianMain(int channel, int saverConnection, const std::string& displayName,
                               const CrtcSetup& desktop) {
    prctl(PR_SET_NAME, "vt-guardian");
    SetGuardianSignals();
    KeepOnlyOwnDescriptors(channel, saverConnection);
    XSetIOErrorHandler(EndWithServer);
    XSetErrorHandler(IgnoreXError);
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display) _exit(0);

    CrtcSetup target;
    if (SaverDiedSwitched(display, target)) {
        // Checked and done under one grab: a mode the user sets at the same moment is not
        // overwritten.
        XGrabServer(display);
        const bool ours = ShowsSetup(display, target);
        const bool restored = ours && ApplyCrtcSetup(display, desktop);
        XUngrabServer(display);
        XSync(display, False);
        if (restored) {
            static const char message[] =
                "velvet-tide: the saver ended without restoring the display mode; "
                "its guardian put the desktop's mode back\n";
            ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
            (void)written;
        }
    }
    // _exit: the saver's exit work (its atexit handlers, its stdio buffers) is not ours to run.
    _exit(0);
}

}  // namespace

// ---- the saver's side ----

ModeGuardian::~ModeGuardian() {
    if (m_nChannel >= 0) close(m_nChannel);
}

bool ModeGuardian::Start(Display* display, const CrtcSetup& desktop) {
    if (m_nChannel >= 0) return true;  // one guardian, who knows the desktop, is enough
    const char* name = DisplayString(display);
    const std::string displayName = name ? name : "";
    const int saverConnection = ConnectionNumber(display);
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
    std::fflush(nullptr);  // nothing buffered is written twice
    const pid_t middle = fork();
    if (middle < 0) {
        close(ends[0]);
        close(ends[1]);
        return false;
    }
    if (middle == 0) {
        // A session of its own, so that the terminal's and the group's signals pass it by;
        // and a grandchild, so that it is nobody's child to reap.
        close(ends[0]);
        setsid();
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_SETMASK, &all, nullptr);
        const pid_t guardian = fork();
        if (guardian == 0) GuardianMain(ends[1], saverConnection, displayName, desktop);
        // Its number, for whoever wants to see it end; the guardian itself never writes.
        const bool told = guardian > 0 && write(ends[1], &guardian, sizeof guardian) == sizeof guardian;
        _exit(told ? 0 : 1);
    }
    close(ends[1]);
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
        // the middle child ends at once; waiting for it cannot hang
    }
    pid_t guardian = -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        recv(ends[0], &guardian, sizeof guardian, MSG_DONTWAIT) != sizeof guardian) {
        close(ends[0]);
        return false;
    }
    m_nChannel = ends[0];
    m_nPid = guardian;
    return true;
}

bool ModeGuardian::Send(const char* line) {
    if (m_nChannel < 0) return false;
    const size_t length = std::strlen(line);
    ssize_t sent;
    do {
        sent = send(m_nChannel, line, length, MSG_NOSIGNAL);  // a gone guardian is no SIGPIPE
    } while (sent < 0 && errno == EINTR);
    if (sent == static_cast<ssize_t>(length)) return true;
    close(m_nChannel);
    m_nChannel = -1;
    return false;
}

void ModeGuardian::Expect(const CrtcSetup& target) {
    char line[128];
    std::snprintf(line, sizeof line, "target %lu %lu %d %d\n", target.crtc, target.mode,
                  target.screenWidth, target.screenHeight);
    Send(line);
}

void ModeGuardian::Restored() {
    Send("restored\n");
    if (m_nChannel >= 0) close(m_nChannel);
    m_nChannel = -1;
}

bool RootSize(Display* display, int& width, int& height) {
    Window root;
    int x, y;
    unsigned w, h, border, depth;
    if (!XGetGeometry(display, DefaultRootWindow(display), &root, &x, &y, &w, &h, &border, &depth))
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

}  // namespace vt
