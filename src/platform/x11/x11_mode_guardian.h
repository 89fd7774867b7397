// The display mode's guardian: a small process, started before the saver switches the mode,
// that puts the desktop's mode back when the saver goes away without having done so itself (a
// crash, SIGKILL, its client killed with XKillClient). A saver that ends normally restores the
// mode through its own clean-up and says so; the guardian then ends without touching anything.
//
//   implements: the guardian as a forked child in a session of its own (the terminal's and the
//               process group's signals do not reach it), with its own X connection; the saver
//               talks to it over a socket pair: the set-up it is about to put on, and
//               "restored". The socket closing without "restored" means the saver has died.
//               The guardian restores only while the screen is still in the set-up the saver
//               put on, so a mode the user chose meanwhile is left alone; and it ends as soon
//               as the socket closes, so it never outlives the saver by more than that
//   lacks:      anything once the X server itself has gone (the server takes its modes with
//               it); a saver that hangs without dying keeps its guardian waiting
#pragma once

#include <vector>

// Xlib's Display, declared without Xlib's macros.
struct _XDisplay;

namespace vt {

// The size of the default screen's root window now; false when the server does not answer.
bool RootSize(_XDisplay* display, int& width, int& height);

// One CRTC's set-up and the screen around it, in RandR's terms (the ids are XIDs).
struct CrtcSetup {
    unsigned long crtc = 0;
    unsigned long mode = 0;
    int x = 0;
    int y = 0;
    unsigned short rotation = 1;  // RR_Rotate_0
    std::vector<unsigned long> outputs;
    int screenWidth = 0;
    int screenHeight = 0;
    int mmWidth = 0;  // the screen's physical size, for XRRSetScreenSize
    int mmHeight = 0;
};

class ModeGuardian {
public:
    ModeGuardian() = default;
    // Without Restored() first, the guardian takes this as the saver's end and acts.
    ~ModeGuardian();
    ModeGuardian(const ModeGuardian&) = delete;
    ModeGuardian& operator=(const ModeGuardian&) = delete;

    // Starts a guardian that knows `desktop`, the set-up to put back, and connects to the
    // server of `display` on a connection of its own. False when it could not be started; the
    // switch then goes ahead unguarded, as it always did.
    bool Start(_XDisplay* display, const CrtcSetup& desktop);
    bool Running() const { return m_nChannel >= 0; }
    // The guardian's process id once started (it goes on after the channel is closed, until
    // it has done its work).
    int Pid() const { return m_nPid; }

    // The set-up the saver is about to put on. Said before the switch, so that a saver that dies
    // in the middle of it is covered too.
    void Expect(const CrtcSetup& target);

    // The saver has put the desktop's set-up back itself: the guardian ends and does nothing.
    void Restored();

private:
    bool Send(const char* line);

    int m_nChannel = -1;
    int m_nPid = -1;
};

}  // namespace vt
