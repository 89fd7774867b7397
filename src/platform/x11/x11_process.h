// POSIX process helpers of the window services: the command line and the name the program
// knows itself by, and the browser it starts (the folders it keeps its files in:
// platform/xdg_folders.h; the file it runs from: platform/running_file.h). No X, no toolkit.
//
//   implements: the command line rebuilt from argv with the running file first, quoted as the
//               Windows start-up code reads it back; the name from the running file (through
//               a link or a relative path, or replaced while it runs) without folder and
//               extension; xdg-open started with posix_spawnp (no shell, default signals, a
//               session of its own) and reaped without blocking
//   lacks:      argv[0] is used only when /proc cannot name the running file
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vt {

// An argument as the Windows start-up code expects to read it back: quoted when it holds a
// blank or a quote or is empty; inside quotes, a quote is written \" and the backslashes
// before it doubled.
std::string QuoteArgument(const std::string& arg);

// A file's name without its folder and its last extension (a leading dot is no extension).
std::string ExeNameOf(const std::string& path);

// Starts `xdg-open address` (never through a shell; an address that looks like an option is
// refused). The child's id, or -1.
pid_t StartBrowser(const char* address);

// Reaps the children that have ended, without waiting; keeps the others.
void ReapChildren(std::vector<pid_t>& children);

}  // namespace vt
