// The session's quit-signal and X error handlers (what they do and lack: x11_session.h).
#include "platform/x11/x11_session.h"

#include <X11/Xlib.h>

#include <csignal>
#include <initializer_list>
#include <cstdio>
#include <unistd.h>

#include "platform/x11/x11_error_trap.h"

namespace vt {

namespace {

// Written by the signal handler, read by the loops; the handler touches nothing else. (X errors
// go into the error trap's standing record, x11_error_trap.h.)
volatile std::sig_atomic_t g_nQuitSignal = 0;

void OnQuitSignal(int signal) { g_nQuitSignal = signal; }

// The server is gone: nothing can be restored through it any more (the server takes its
// mode back with it). Say so and leave at once; Xlib would exit anyway on return.
int OnXIOError(Display*) {
    static const char message[] = "velvet-tide: lost the connection to the X server\n";
    ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
    (void)written;
    _exit(1);
}

}  // namespace

void InstallSessionHandlers() {
    struct sigaction action = {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking call (an open that waits, a sleep) returns EINTR, so a quit
    // signal is seen however the program waits.
    action.sa_flags = 0;
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGVTALRM,
                       SIGPROF, SIGXCPU, SIGXFSZ, SIGIO, SIGPWR, SIGSTKFLT})
        sigaction(signal, &action, nullptr);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaction(signal, &action, nullptr);
    InstallStandingErrorTrap();
    XSetIOErrorHandler(OnXIOError);
}

bool QuitRequested() { return g_nQuitSignal != 0; }

void ForgetRunErrors() { StandingErrors() = X11ErrorRecord{}; }

bool RunErrorSeen() {
    X11ErrorRecord& errors = StandingErrors();
    if (errors.count != 0 && !errors.told) {
        errors.told = true;
        std::fprintf(stderr,
                     "velvet-tide: X error %d (request %d.%d) during the run; ending it\n",
                     errors.errorCode, errors.requestCode, errors.minorCode);
    }
    return errors.count != 0;
}

}  // namespace vt
