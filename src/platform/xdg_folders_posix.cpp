// The program's folders on a POSIX desktop (what they do and lack: xdg_folders.h).
#include "platform/xdg_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace vt {

namespace {

// A relative $HOME is passed over for the password entry, since folders built on it would move
// with the working directory. Empty when neither source names a home.
std::string HomeDirectory() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return {};
}

// stat follows symbolic links, so a link to a folder counts as one.
bool IsDirectory(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// mkdir -p: every missing component of `path` is made with `mode`.
bool MakeDirectories(const std::string& path, mode_t mode) {
    if (path.empty()) return false;
    // The search starts past the leading slash: "/a/b" gives "/a", then, with no slash left, the
    // whole "/a/b".
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        // EEXIST also covers a plain file in the way; the closing IsDirectory turns that into
        // false.
        if (!part.empty() && mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    return IsDirectory(path);
}

// MakeFolderFor compares paths as text, so "/x/.config/" must yield the same folder as
// "/x/.config". A lone "/" stays.
std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The XDG base folder: $variable when it is an absolute path, else the home + fallback.
std::string XdgBase(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    if (value && value[0] == '/') return WithoutTrailingSlashes(value);
    std::string home = HomeDirectory();
    if (home.empty()) return {};
    return WithoutTrailingSlashes(home + fallback);
}

std::string OurFolderIn(const std::string& base) { return (base == "/" ? "" : base) + "/velvet-tide"; }

}  // namespace

std::string XdgFolderPath(const char* variable, const char* fallback) {
    const std::string base = XdgBase(variable, fallback);
    return base.empty() ? std::string() : OurFolderIn(base);
}

std::string XdgFolder(const char* variable, const char* fallback) {
    const std::string base = XdgBase(variable, fallback);
    if (base.empty()) return {};
    std::string folder = OurFolderIn(base);
    // The base goes first: by the second call it exists, so 0755 applies to our folder alone. The
    // other way round, a missing base would be made 0755 instead of private.
    if (!MakeDirectories(base, 0700) || !MakeDirectories(folder, 0755)) return {};
    return folder;
}

bool CouldBeFolder(const std::string& folder) {
    if (folder.empty() || folder[0] != '/') return false;
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        struct stat info {};
        // Walking down from the top, the first missing part has only folders above it. Other
        // errors, such as a denied search, count as no.
        if (stat(folder.substr(0, slash).c_str(), &info) != 0) return errno == ENOENT;  // the rest can be made
        if (!S_ISDIR(info.st_mode)) return false;
        if (slash == std::string::npos) return true;
    }
}

bool MakeFolderFor(const std::string& file) {
    const size_t slash = file.rfind('/');
    if (slash == std::string::npos || slash == 0) return false;
    const std::string folder = file.substr(0, slash);
    for (const auto& [variable, fallback] : {std::pair{"XDG_CONFIG_HOME", "/.config"}, std::pair{"XDG_DATA_HOME", "/.local/share"}}) {
        // An empty path (no home) can't match, because `folder` holds at least one character here.
        if (folder == XdgFolderPath(variable, fallback)) return !XdgFolder(variable, fallback).empty();
    }
    return IsDirectory(folder);
}

}  // namespace vt
