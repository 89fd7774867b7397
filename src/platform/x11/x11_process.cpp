// POSIX process and folder helpers (what they do and lack: x11_process.h).
#include "platform/x11/x11_process.h"

#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <string_view>
#include <utility>

// Works out where the program's files go and how it names and launches things, with plain POSIX
// calls. The folder functions share one path: the base comes from the environment or the home
// directory, our folder's name is added, and only XdgFolder creates anything. MakeFolderFor
// compares a file's folder with those paths and leaves the making to XdgFolder. A child started by
// StartBrowser stays a zombie after it ends until ReapChildren collects its id.
extern char** environ;

namespace vt {

namespace {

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
    // Starting at 1 skips the root slash: "/a/b" makes "/a", then "/a/b".
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        if (!part.empty() && mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    // mkdir also reports EEXIST for a plain file, so the end result is checked.
    return IsDirectory(path);
}

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

std::string QuoteArgument(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Doubled, plus one to escape the quote itself: one backslash before a quote becomes
        // three.
        if (c == '"') backslashes = backslashes * 2 + 1;
        out.append(backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    // A trailing run is doubled so that it cannot escape the closing quote.
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

std::string RunningFile(const char* argv0) {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return argv0 ? argv0 : "velvet-tide";
    // readlink writes no terminating zero, so the length comes from n.
    std::string file(path, static_cast<size_t>(n));
    // A file replaced while it runs (installed over itself) is reported with this mark.
    constexpr std::string_view DELETED = " (deleted)";
    if (file.ends_with(DELETED)) file.resize(file.size() - DELETED.size());
    return file;
}

std::string ExeNameOf(const std::string& path) {
    // Without a slash, npos + 1 wraps to 0 and the whole name is kept.
    std::string name = path.substr(path.rfind('/') + 1);
    size_t dot = name.rfind('.');
    // "a.tar.gz" gives "a.tar"; ".profile" stays whole.
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

namespace {

// The XDG base folder: $variable when it is an absolute path, else the home + fallback.
std::string XdgBase(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    if (value && value[0] == '/') return WithoutTrailingSlashes(value);
    std::string home = HomeDirectory();
    if (home.empty()) return {};
    return WithoutTrailingSlashes(home + fallback);
}

// A base of "/" is dropped so the path doesn't start with two slashes.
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
    // The base goes first, so its missing parts get 0700; folders already there keep their mode.
    if (!MakeDirectories(base, 0700) || !MakeDirectories(folder, 0755)) return {};
    return folder;
}

bool CouldBeFolder(const std::string& folder) {
    if (folder.empty() || folder[0] != '/') return false;
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        struct stat info {};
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
        // With no home the path is empty and cannot match, as `folder` is never empty here.
        if (folder == XdgFolderPath(variable, fallback)) return !XdgFolder(variable, fallback).empty();
    }
    return IsDirectory(folder);
}

pid_t StartBrowser(const char* address) {
    if (!address || !*address || address[0] == '-') return -1;  // never an option
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    // The set is still empty here, so the child starts with no signal blocked; it is then refilled
    // for the defaults.
    posix_spawnattr_setsigmask(&attributes, &signals);
    // Ignored signals stay ignored across an exec, hence the explicit reset.
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGCHLD, SIGPIPE}) sigaddset(&signals, signal);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef POSIX_SPAWN_SETSID
    flags |= POSIX_SPAWN_SETSID;  // the browser outlives the saver and its terminal
#endif
    posix_spawnattr_setflags(&attributes, flags);
    char program[] = "xdg-open";
    char* args[] = {program, const_cast<char*>(address), nullptr};
    pid_t child = 0;
    const bool started = posix_spawnp(&child, program, nullptr, &attributes, args, environ) == 0;
    posix_spawnattr_destroy(&attributes);
    return started ? child : -1;
}

void ReapChildren(std::vector<pid_t>& children) {
    // 0 means still running; an ended child or an error drops the id. Keep -1 out of the list:
    // waitpid takes it as any child.
    std::erase_if(children, [](pid_t child) { return waitpid(child, nullptr, WNOHANG) != 0; });
}

}  // namespace vt
