// The render tool's temporary files are removed on every way out, also when a quit signal
// (Ctrl-C, a kill, a closed terminal, a reader that went away) ends it half-way through a long
// run. Each output records its temporary file's name here while the file exists; the signal
// handler removes the recorded files and then lets the signal end the process as it would have.
#pragma once

#include <signal.h>

#include <string>

namespace vt::render_tool {

// Installs the handlers for the signals that end a process by default and can be caught.
// Called once, at the start of main.
void RemoveTempFilesOnQuitSignals();

// Records `path` until Forget; false when it cannot be recorded (too long, no room left).
// Returns the slot to hand to ForgetTempFile.
int RecordTempFile(const std::string& path);
void ForgetTempFile(int slot);

// A temporary folder that holds the files "0", "1", ... up to `files` - 1 (a picture
// sequence before it takes its place): a quit signal removes those files, then the folder.
// Forgotten with ForgetTempFile; the count only grows after the file exists.
int RecordTempFolder(const std::string& path);
void SetTempFolderFiles(int slot, int files);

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
