// Process-wide state that must be reachable from signal and X error handlers: a quit request
// (SIGTERM, SIGINT, SIGHUP) and the first X protocol error seen while a run owns the screen.
// The handlers only record; the run loop and the dialog loops look at the record and leave
// through their normal paths, so that the display mode is always given back.
#pragma once

typedef struct _XDisplay Display;

namespace vt {

// Installs the signal handlers and the X error / X IO error handlers. Call once, after the
// display is open.
void InstallSessionHandlers();

// A quit signal has arrived.
bool QuitRequested();

// While set, X protocol errors end the run; outside a run they are ignored (typically a
// window that vanished while FindWindowA looked at it).
void SetRunActive(bool active);

// An X protocol error arrived during the run. Prints what it was (once) on stderr.
bool RunErrorSeen();

}  // namespace vt
