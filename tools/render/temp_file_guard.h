// The render tool's temporary files are removed on every way out, also when a quit signal
// (Ctrl-C, a kill, a closed terminal, a reader that went away) ends it half-way through a long
// run. Each output records its temporary file's name here while the file exists (a picture
// sequence one name for each of its pictures); the signal handler removes the recorded files
// and then lets the signal end the process as it would have.
#pragma once

#include <signal.h>

#include <string>

namespace vt::render_tool {

// Installs the handlers for the signals that end a process by default and can be caught.
// Called once, at the start of main.
void RemoveTempFilesOnQuitSignals();

// Records `path` until Forget, and returns the slot to hand to ForgetTempFile. Made and
// recorded under one QuitSignalsHeld, a temporary file is never left by a signal between the two.
int RecordTempFile(const std::string& path);
void ForgetTempFile(int slot);  // a negative slot is none

// Holds the quit signals back for its lifetime, so that a temporary file is never made
// without being recorded. Never used around a call that may wait.
class QuitSignalsHeld {
public:
    QuitSignalsHeld();
    ~QuitSignalsHeld();
    QuitSignalsHeld(const QuitSignalsHeld&) = delete;
    QuitSignalsHeld& operator=(const QuitSignalsHeld&) = delete;

private:
    sigset_t m_oldMask;
};

}  // namespace vt::render_tool
