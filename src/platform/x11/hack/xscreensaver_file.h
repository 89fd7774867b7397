// `velvettide --add-to-xscreensaver [--only]` and `--remove-from-xscreensaver`: the list edit
// of xscreensaver_list.h done on the user's file. The file is read whole, and replaced whole or
// not at all through a ReplacingFile: it keeps its permissions, a read-only file is left alone,
// and through a symbolic link (a dotfile kept elsewhere) the file the link names is replaced
// and the link stays. A file that is no regular file, cannot be read or is not in the daemon's
// format is left alone.
//
// The file is the daemon's, and its settings program (or the user's editor) may write it at
// the same moment. So the edit never works on a file still being written: one that changed
// while it was read, or only a moment before, is read again once it has been still for a
// moment. And right before the rename the file must still be the one that was read (the same
// file, size, times and bytes); if another program wrote it meanwhile, the edit starts again
// from what that program wrote, a few times at most, then leaves the file as the other program
// left it (exit 2). What no check can close: a write that lands in the instant between the
// last check and the rename.
#pragma once

#include <cstdint>
#include <string>

#include "platform/replacing_file.h"

namespace vt::hack {

// Where the daemon keeps its own defaults, the programs list among them.
inline constexpr const char* XSCREENSAVER_DEFAULTS = "/etc/X11/app-defaults/XScreenSaver";

// How long a file must have been left alone to count as written: a settings program writes the
// whole file at once, far quicker than this.
inline constexpr int64_t LIST_FILE_STILL_NS = 500'000'000;
// How many times the file is read before the edit gives up on a file that keeps changing.
inline constexpr int LIST_FILE_READS = 8;

enum class ListAction { Add, Remove };

struct ListFileResult {
    int exitCode = 0;     // 0 done (or nothing to do), 2 left alone
    std::string message;  // one line, no newline: what was done, or why not
};

// The moments of the edit at which another program may come in, and the clock stillness is
// judged by, so that a test can write the file between two steps and wait for nothing. The
// replacement's own steps are among them: SyncFile is the last one before the check that
// precedes the rename. The base class makes the real calls.
class ListEditSteps : public FileSteps {
public:
    // Now on the clock that file times are kept by, in nanoseconds since 1970.
    virtual int64_t Now();
    // Waits LIST_FILE_STILL_NS for a file that changed to be still.
    virtual void Pause();
    // After the file was opened and looked at, before its bytes are read.
    virtual void Reading() {}
};

ListFileResult EditXScreenSaverFile(const std::string& userPath, const std::string& defaultsPath,
                                    ListAction action, bool only, ListEditSteps* steps = nullptr);

}  // namespace vt::hack
