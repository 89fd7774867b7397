// The session's quit-signal and X error handlers (what they do and lack: x11_session.h).
#include "platform/x11/x11_session.h"

#include <X11/Xlib.h>

#include <csignal>
#include <initializer_list>
#include <cstdio>
#include <unistd.h>

namespace vt {

namespace {

// Written by the handlers, read by the loops. The signal handler touches nothing else.
volatile std::sig_atomic_t g_nQuitSignal = 0;

// X errors arrive inside Xlib calls on our one thread, so plain variables do; the handler
// still makes no X call (Xlib forbids it there).
bool g_bRunError = false;
bool g_bRunErrorReported = false;
int g_nErrorCode = 0;
int g_nRequestCode = 0;
int g_nMinorCode = 0;

void OnQuitSignal(int signal) { g_nQuitSignal = signal; }

int OnXError(Display*, XErrorEvent* error) {
    if (!g_bRunError) {
        g_bRunError = true;
        g_nErrorCode = error->error_code;
        g_nRequestCode = error->request_code;
        g_nMinorCode = error->minor_code;
    }
    return 0;
}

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
    XSetErrorHandler(OnXError);
    XSetIOErrorHandler(OnXIOError);
}

bool QuitRequested() { return g_nQuitSignal != 0; }

void ForgetRunErrors() {
    g_bRunError = false;
    g_bRunErrorReported = false;
}

bool RunErrorSeen() {
    if (g_bRunError && !g_bRunErrorReported) {
        g_bRunErrorReported = true;
        std::fprintf(stderr,
                     "velvet-tide: X error %d (request %d.%d) during the run; ending it\n",
                     g_nErrorCode, g_nRequestCode, g_nMinorCode);
    }
    return g_bRunError;
}

}  // namespace vt
