// POSIX process and folder helpers of the window services: the command line and the name the
// program knows itself by, the folders it keeps its files in, and the browser it starts.
// No X, no toolkit.
//
//   implements: the command line rebuilt from argv with the running file first, quoted as the
//               Windows start-up code reads it back; the name from the running file (through
//               a link or a relative path, or replaced while it runs) without folder and
//               extension; $XDG_CONFIG_HOME / $XDG_DATA_HOME (absolute values only, else under
//               $HOME or the password entry's home) with our folder in them, made only for a
//               file about to be written there (the base private); xdg-open started with posix_spawnp (no shell, default
//               signals, a session of its own) and reaped without blocking
//   lacks:      argv[0] is used only when /proc cannot name the running file; folders other
//               than the two the program asks for
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vt {

// An argument as the Windows start-up code expects to read it back: quoted when it holds a
// blank or a quote or is empty; inside quotes, a quote is written \" and the backslashes
// before it doubled.
std::string QuoteArgument(const std::string& arg);

// The file that is running, so that a copy started through a link or a relative path still
// names itself; argv0 when /proc cannot tell.
std::string RunningFile(const char* argv0);

// A file's name without its folder and its last extension (a leading dot is no extension).
std::string ExeNameOf(const std::string& path);

// $variable/velvet-tide, or $HOME + fallback + /velvet-tide when the variable is unset or not
// an absolute path; made if missing (a missing base made private, as the XDG rules want it).
// Empty when there is no home or the folder cannot be made.
std::string XdgFolder(const char* variable, const char* fallback);
// The same folder's path, made or not: for a reader, which must leave the disk alone.
std::string XdgFolderPath(const char* variable, const char* fallback);
// Whether `folder` is there or could be made: no part of it that exists is anything but a
// folder. Looks only; makes nothing.
bool CouldBeFolder(const std::string& folder);
// Makes the folder `file` goes into when it is one of our two (XDG_CONFIG_HOME's and
// XDG_DATA_HOME's, as XdgFolder makes them); true when that folder is there now. Any other
// folder is never made, only looked at.
bool MakeFolderFor(const std::string& file);

// Starts `xdg-open address` (never through a shell; an address that looks like an option is
// refused). The child's id, or -1.
pid_t StartBrowser(const char* address);

// Reaps the children that have ended, without waiting; keeps the others.
void ReapChildren(std::vector<pid_t>& children);

}  // namespace vt
