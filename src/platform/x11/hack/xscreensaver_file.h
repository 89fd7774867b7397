// `velvettide --add-to-xscreensaver [--only]` and `--remove-from-xscreensaver`: the list edit
// of xscreensaver_list.h done on the user's file. The file is read whole, and replaced whole or
// not at all through a ReplacingFile: it keeps its permissions, a read-only file is left alone,
// and through a symbolic link (a dotfile kept elsewhere) the file the link names is replaced
// and the link stays. A file that is no regular file, cannot be read or is not in the daemon's
// format is left alone.
#pragma once

#include <string>

namespace vt::hack {

// Where the daemon keeps its own defaults, the programs list among them.
inline constexpr const char* XSCREENSAVER_DEFAULTS = "/etc/X11/app-defaults/XScreenSaver";

enum class ListAction { Add, Remove };

struct ListFileResult {
    int exitCode = 0;     // 0 done (or nothing to do), 2 left alone
    std::string message;  // one line, no newline: what was done, or why not
};

ListFileResult EditXScreenSaverFile(const std::string& userPath, const std::string& defaultsPath,
                                    ListAction action, bool only);

}  // namespace vt::hack
