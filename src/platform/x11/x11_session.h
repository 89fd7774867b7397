// The session's process-wide handlers: a quit request (any signal whose default would end the
// process without it being a fault) and the first X protocol error since a run started,
// reachable from signal and X error handlers. The
// handlers only record; the run loop and the dialog loops look at the record and leave
// through their normal paths, so that the display mode is always given back. (Whether a run
// is on is the full-screen handling's to know, x11_full_screen.h.)
//
//   implements: quit signals recorded (sig_atomic_t only): SIGTERM, SIGINT, SIGHUP, SIGQUIT,
//               SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ,
//               SIGIO, SIGPWR, SIGSTKFLT and the real-time signals, each ending the run or
//               the dialog through its own clean-up as SIGTERM does; installed without
//               SA_RESTART, so that a quit signal breaks off any blocking call (whoever
//               retries after EINTR does so only while no quit was asked for); X protocol
//               errors recorded without an X call in the handler, reported once on stderr
//               when the run asks; a lost server connection said on stderr and ended with
//               exit code 1 at once (nothing can be restored through it: a switched mode is
//               the guardian's, x11_mode_guardian.h)
//   lacks:      the faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS) keep
//               their defaults: a handler cannot go on after them, and the guardian restores
//               the mode; SIGKILL and SIGSTOP cannot be caught; SIGTSTP stops as usual; Xlib
//               waits for the server without regard to signals; errors outside a run are
//               recorded but never reported
#pragma once

typedef struct _XDisplay Display;

namespace vt {

// Installs the signal handlers and the X error / X IO error handlers. Call once, after the
// display is open.
void InstallSessionHandlers();

// A quit signal has arrived.
bool QuitRequested();

// A run starts: the X protocol errors seen before it are forgotten (typically a window that
// vanished while FindWindowA looked at it), so that only the run's own end it.
void ForgetRunErrors();

// An X protocol error arrived since the run started (asked during a run only). Prints what
// it was (once) on stderr.
bool RunErrorSeen();

}  // namespace vt
