// The folders the program keeps its files in on a POSIX desktop: $XDG_CONFIG_HOME's and
// $XDG_DATA_HOME's (absolute values only, else under $HOME or the password entry's home), our
// folder in each, made only for a file about to be written there (the base private). No
// desktop of any kind: X11's window services and velvettide on any desktop read them alike.
//
//   implements: the two folders by path, made on demand; whether a folder could be made
//   lacks:      folders other than the two the program asks for; Windows (its own directories
//               come from the Win32 backend)
#pragma once

#include <string>

namespace vt {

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

}  // namespace vt
