// `velvettide --add-to-autostart SECONDS` and `--remove-from-autostart`: the XDG autostart
// entry (read at login by GNOME, KDE, XFCE and others) that starts the idle watcher. The
// entry is one file of our own in the autostart folder, replaced whole or not at all through
// a ReplacingFile; nothing else in the folder is read or touched. POSIX only (the Windows
// program starts from the system's screen-saver setting).
#pragma once

#include <string>

namespace vt::hack {

// The entry's name in the folder.
inline constexpr const char* AUTOSTART_FILE_NAME = "velvettide-idle.desktop";

// $XDG_CONFIG_HOME/autostart (an absolute XDG_CONFIG_HOME), else ~/.config/autostart (the
// home as xdg_folders.h finds it); empty when there is no home.
std::string AutostartFolder();

// The entry's text for `program` (an absolute path) watching for `seconds`; empty, with why,
// for a path that no Exec line can carry (not absolute, control characters).
std::string AutostartEntryText(const std::string& program, unsigned seconds, std::string& why);

struct AutostartResult {
    int exitCode = 0;     // 0 done (or nothing to do), 2 left alone
    std::string message;  // one line, no newline: what was done, or why not
};

// Writes the entry into `folder` (made when missing, private where its parent is made too).
AutostartResult AddToAutostart(const std::string& folder, const std::string& program, unsigned seconds);
// Takes the entry out of `folder`; nothing to do when there is none.
AutostartResult RemoveFromAutostart(const std::string& folder);

}  // namespace vt::hack
