// The file the program runs from, on a POSIX system: what a copy started through a link or a
// relative path, or replaced while it runs (installed over itself), knows itself by. The
// window services' command line, the idle watcher's runs and its autostart entry name it.
//
//   implements: /proc/self/exe, without the mark a replaced file gets
//   lacks:      systems without /proc (the fallback is used); Windows (GetModuleFileName there)
#pragma once

#include <string>

namespace vt {

// The file that is running; `fallback` when /proc cannot tell (null: "velvet-tide").
std::string RunningFile(const char* fallback);

}  // namespace vt
