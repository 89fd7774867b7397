// POSIX process and folder helpers (what they do and lack: x11_process.h).
#include "platform/x11/x11_process.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <utility>

// Text helpers for a command line and a program name, with a launcher and a reaper for child
// processes. A child from StartBrowser stays a zombie after it ends until ReapChildren is given
// its id.
extern char** environ;

namespace vt {

std::string QuoteArgument(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are held back until the next character decides: one before a quote becomes
        // three, while one before a letter stays single.
        if (c == '"') backslashes = backslashes * 2 + 1;
        out.append(backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    // Doubled, or the last one would escape the closing quote.
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

std::string ExeNameOf(const std::string& path) {
    // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
    std::string name = path.substr(path.rfind('/') + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

pid_t StartBrowser(const char* address) {
    if (!address || !*address || address[0] == '-') return -1;  // never an option
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    // Blocked and ignored signals would otherwise carry over into the new program.
    posix_spawnattr_setsigmask(&attributes, &signals);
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
    // Zero means still running; a reaped id or an error (-1) drops the entry.
    std::erase_if(children, [](pid_t child) { return waitpid(child, nullptr, WNOHANG) != 0; });
}

}  // namespace vt
