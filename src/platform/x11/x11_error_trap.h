// The one way this program catches the errors of X requests. Xlib hands a failed request to a
// single process-wide handler, in which no X call may be made; so the handler only writes down
// what failed, and the code that sent the requests looks afterwards.
//
//   implements: scoped traps (X11ErrorTrap) around requests that may fail, each taking the
//               errors of its own connection since it began, nested ones the innermost;
//               a standing record for the rest of the process (the saver's run, the display
//               mode's window), taken up by InstallStandingErrorTrap; errors neither takes go
//               on to the handler that was there before (Xlib's own ends the process)
//   lacks:      threads: every X call of the program is made on one thread, so the record is
//               plain data
#pragma once

#include <X11/Xlib.h>

namespace vt {

// Failed requests as the handler wrote them down.
struct X11ErrorRecord {
    int count = 0;  // since the record was cleared
    // Of the first of them.
    int errorCode = 0;
    int requestCode = 0;
    int minorCode = 0;
    // Whether its owner has told the user of the first (the saver says so once a run).
    bool told = false;
};

class X11ErrorTrap {
public:
    // Errors of requests sent on `display` from now on are this trap's, until it goes.
    explicit X11ErrorTrap(Display* display);
    // Waits for the server to have handled the trap's requests, so none of their errors comes
    // after it.
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    // Waits for the server to have handled every request so far; true if any of them failed.
    bool Failed();
    // The error code of the first request that failed (0 while none has); after Failed().
    int FirstErrorCode() const { return m_record.errorCode; }

private:
    friend int HandleXError(Display* display, XErrorEvent* error);

    Display* m_pDisplay;
    unsigned long m_firstSerial;
    X11ErrorRecord m_record;
    X11ErrorTrap* m_pOuter;
};

// From now on, for the life of the process, errors no scoped trap takes are written into the
// standing record instead of ending the process.
void InstallStandingErrorTrap();
// The standing record (cleared by assigning it a fresh one).
X11ErrorRecord& StandingErrors();

}  // namespace vt
