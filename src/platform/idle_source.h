#pragma once
#include <string>

namespace vt {

// What a desktop tells of its user's input: one small source per desktop (the X server's own
// screen-saver timer, the Wayland idle protocols, GNOME's idle monitor on the session bus).
// None blocks: the watcher polls Fd() together with its other descriptors and calls Dispatch()
// when it is readable (Dispatch may also be called at any time; it never blocks).
class IdleSource {
public:
    enum class Event { None, Idle, Active, Gone };
    virtual ~IdleSource() = default;
    // One line for --verbose: which service of the session gives the idle time.
    virtual std::string Describe() const = 0;
    // (Re)starts the count: Idle is reported once the session has had no input for `seconds`,
    // counted from the later of now and the last input. False (with why) when the session refused.
    virtual bool Arm(unsigned seconds, std::string& why) = 0;
    virtual int Fd() const = 0;
    // What happened since the last call: Idle (the count ran out), Active (input came after an
    // Idle), Gone (the session/compositor/X server/bus went away), None.
    virtual Event Dispatch() = 0;
};

// What keeps a screen awake beyond the source's own idea of input (a session manager's idle
// inhibit, a player's org.freedesktop.ScreenSaver inhibit). The watcher starts nothing while
// any inhibit source says inhibited, and Arms its idle source afresh when the inhibit ends.
class InhibitSource {
public:
    virtual ~InhibitSource() = default;
    virtual std::string Describe() const = 0;
    virtual int Fd() const = 0;
    // Reads what came in; true when IsInhibited() may have changed.
    virtual bool Dispatch() = 0;
    virtual bool IsInhibited() const = 0;
};

}  // namespace vt
