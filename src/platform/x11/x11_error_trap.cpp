// The X error trap (what it does and lacks: x11_error_trap.h).
#include "platform/x11/x11_error_trap.h"

namespace vt {

// The handler Xlib calls (a friend of the traps, whose records it writes).
int HandleXError(Display* display, XErrorEvent* error);

namespace {

// All of the trap's state: the handler can reach nothing but what Xlib gives it and this.
struct TrapState {
    X11ErrorTrap* innermost = nullptr;  // the scoped traps, each pointing to the one outside it
    bool standing = false;
    X11ErrorRecord standingRecord;
    bool installed = false;  // our handler is Xlib's
    XErrorHandler previous = nullptr;
};

TrapState g_trap;

void Note(X11ErrorRecord& record, const XErrorEvent& error) {
    if (record.count++ == 0) {
        record.errorCode = error.error_code;
        record.requestCode = error.request_code;
        record.minorCode = error.minor_code;
    }
}

void Install() {
    if (g_trap.installed) return;
    g_trap.previous = XSetErrorHandler(HandleXError);
    g_trap.installed = true;
}

// Once no one needs it, the handler before ours comes back.
void UninstallWhenUnused() {
    if (!g_trap.installed || g_trap.standing || g_trap.innermost) return;
    XSetErrorHandler(g_trap.previous);
    g_trap.installed = false;
}

}  // namespace

int HandleXError(Display* display, XErrorEvent* error) {
    for (X11ErrorTrap* trap = g_trap.innermost; trap; trap = trap->m_pOuter) {
        if (display == trap->m_pDisplay && error->serial >= trap->m_firstSerial) {
            Note(trap->m_record, *error);
            return 0;
        }
    }
    if (g_trap.standing) {
        Note(g_trap.standingRecord, *error);
        return 0;
    }
    return g_trap.previous ? g_trap.previous(display, error) : 0;
}

X11ErrorTrap::X11ErrorTrap(Display* display)
    : m_pDisplay(display), m_firstSerial(NextRequest(display)), m_pOuter(g_trap.innermost) {
    Install();
    g_trap.innermost = this;
}

X11ErrorTrap::~X11ErrorTrap() {
    XSync(m_pDisplay, False);
    g_trap.innermost = m_pOuter;
    UninstallWhenUnused();
}

bool X11ErrorTrap::Failed() {
    XSync(m_pDisplay, False);
    return m_record.count != 0;
}

void InstallStandingErrorTrap() {
    Install();
    g_trap.standing = true;
}

X11ErrorRecord& StandingErrors() { return g_trap.standingRecord; }

}  // namespace vt
