// The single-instance lock on X11: ownership of a selection named for the program and the
// screen, held by a window of our own. The server hands a selection to one client at a time,
// and gives it up by itself when that client goes, however it goes; so two copies started at
// the same moment cannot both go on, and a copy that was killed leaves no stale lock behind.
//
//   implements: Claim(name): the selection "<name>_S<screen>", looked at and taken under a
//               server grab, so that two copies cannot both see it free
//   lacks:      a lock across screens or servers (each screen has its own saver)
#pragma once

typedef struct _XDisplay Display;

namespace vt {

class X11InstanceLock {
public:
    explicit X11InstanceLock(Display* display) : m_pDisplay(display) {}
    // Destroying the window gives the selection up.
    ~X11InstanceLock();
    X11InstanceLock(const X11InstanceLock&) = delete;
    X11InstanceLock& operator=(const X11InstanceLock&) = delete;

    // True when this connection holds the lock `name` now (also when it held it already);
    // false when another client holds it.
    bool Claim(const char* name);

private:
    Display* m_pDisplay;
    unsigned long m_window = 0;
};

}  // namespace vt
