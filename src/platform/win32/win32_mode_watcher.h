// The display mode's watcher: a small process, started before the program first switches the
// display away from the desktop's mode, that puts the desktop's mode back when the program goes
// away without having done so itself (killed, TerminateProcess from another process, a crash).
// Windows keeps a mode changed with ChangeDisplaySettingsA after the process that changed it
// has gone, so nothing else would give the screen back. A program that ends normally restores
// the mode itself and says so; the watcher then ends without touching anything.
//
//   implements: the watcher as a second copy of the running file, in a role no command line
//               reaches: two inherited handles named in an environment variable, the read end
//               of an anonymous pipe and a handle on the program's process (to wait on and to
//               name, nothing more),
//               checked to be a pipe and another process, and a first line on the pipe that
//               names that process; its command line is "/p", so a copy that misses its role
//               ends at once as the preview does. The program writes the desktop's mode, each
//               mode it is about to put on (before the switch, so a death in the middle of one
//               is covered too) and "restored". The pipe breaking without "restored" means the
//               program is going: the watcher waits for its process to end, then puts the
//               desktop's mode back only while the display still shows the size of the last
//               mode the program put on, so a mode the user chose meanwhile is left alone (the
//               depth cannot tell: each process is shown its own, emulated one). While the
//               display is switched a fault ends the program at once (no crash dialog holding
//               the switched screen), so that the watcher can act.
//   lacks:      the check and the change in one step (Windows has no server grab: a mode chosen
//               in the instant between the two is overwritten); a program that hangs without
//               dying keeps its watcher waiting; a job that kills the whole process tree takes
//               the watcher with it
#pragma once

#include <optional>
#include <string>

#include "platform/win32/win32_screen_mode.h"

namespace vt {

// What a watcher has heard from its program, one line at a time, and what it makes of it once
// the program has gone. Apart from the pipe and the screen, so that each line's meaning and the
// last check can be tried on their own.
class WatcherHearing {
public:
    // `programId`: the process the first line must name.
    explicit WatcherHearing(unsigned long programId) : m_nProgramId(programId) {}
    // One line, without its newline. False once there is nothing more to hear: the program
    // said "restored", or something not ours is on the pipe.
    bool Hear(const std::string& line);
    // The program went without the last word: it named itself and a mode it put on, and did
    // not say "restored". Only then is the screen worth looking at once it has gone.
    bool WentSwitched() const { return m_bIntroduced && !m_bDone && m_target.width != 0; }
    // The mode to put back, with the display showing `now` after the program has gone: the
    // desktop's, only while the display still has the size of the last mode the program put
    // on (a mode the user chose meanwhile is left alone).
    std::optional<ScreenMode> ModeToPutBack(const ScreenMode& now) const;

private:
    unsigned long m_nProgramId;
    bool m_bIntroduced = false;  // the first line named the program
    bool m_bDone = false;        // "restored", or a line that is not ours
    ScreenMode m_desktop, m_target;
};

// The program's side: one watcher at a time, who knows the desktop's mode.
class Win32ModeWatcher {
public:
    Win32ModeWatcher() = default;
    // Without Restored() first, the watcher takes this as the program's end and acts.
    ~Win32ModeWatcher();
    Win32ModeWatcher(const Win32ModeWatcher&) = delete;
    Win32ModeWatcher& operator=(const Win32ModeWatcher&) = delete;

    // Starts a watcher that knows `desktop`, the mode to put back. False when it could not be
    // started; the switch then goes ahead unwatched, as it always did.
    bool Start(const ScreenMode& desktop);
    bool Running() const { return m_hChannel != nullptr; }
    // The mode the program is about to put on.
    void Expect(const ScreenMode& target);
    // The program has put the desktop's mode back itself: the watcher ends and does nothing.
    void Restored();

private:
    bool Send(const char* line);
    void Close();

    void* m_hChannel = nullptr;          // the pipe's write end
    void* m_pPreviousFilter = nullptr;   // the fault filter in force before the watched switch
};

// The watcher's side: when this process was started as a watcher, watches, and returns the
// exit code for WinMain to return; nothing when it is an ordinary start of the program.
std::optional<int> RunAsModeWatcherIfAsked();

}  // namespace vt
