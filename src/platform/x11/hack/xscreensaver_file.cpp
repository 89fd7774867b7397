/*
 * Runs one list edit from disk to disk and turns its outcome into an exit code and a message. The
 * user's text is read first, then edited purely in memory, and a ReplacingFile is opened only once
 * the edit reports a change. Each failure on the way returns through LeftAlone with code 2, while
 * an edit with nothing to change returns 0 without writing.
 */
#include "platform/x11/hack/xscreensaver_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/replacing_file.h"
#include "platform/x11/hack/xscreensaver_list.h"

namespace vt::hack {

namespace {

ListFileResult LeftAlone(const std::string& why) { return {2, why + ": left alone"}; }

// The file's text; nullopt in `text` when there is none (a dangling link is none either).
bool ReadWhole(const std::string& path, std::optional<std::string>& text, std::string& why) {
    struct stat st;
    // stat follows links, so a dangling one gives ENOENT and counts as no file; another error,
    // such as EACCES, must not, or Add would build a new list over settings it could not read.
    if (stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return text.reset(), true;
        return why = "cannot read " + path + ": " + std::strerror(errno), false;
    }
    if (!S_ISREG(st.st_mode)) return why = path + " is not a regular file", false;
    // Cleared so that a stale errno is not reported as the reason the open failed.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) return why = "cannot read " + path + ": " + std::strerror(errno ? errno : EIO), false;
    text.emplace(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return why = "cannot read " + path + ": " + std::strerror(EIO), false;
    return true;
}

// An unreadable defaults file gives an empty string, not an error; Add then starts a list holding
// just its own entry.
std::string DefaultsText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

ListFileResult EditXScreenSaverFile(const std::string& userPath, const std::string& defaultsPath,
                                    ListAction action, bool only) {
    std::optional<std::string> text;
    std::string why;
    if (!ReadWhole(userPath, text, why)) return LeftAlone(why);

    ListChange change;
    // Add gets the optional itself because a missing file always counts as changed; Remove takes
    // it as empty text, finds nothing and so never creates a file.
    const bool readable = action == ListAction::Add
                              ? AddToXScreenSaverList(text, DefaultsText(defaultsPath), only, change, why)
                              : RemoveFromXScreenSaverList(text.value_or(""), change, why);
    if (!readable) return LeftAlone(userPath + " is not in XScreenSaver's format (" + why + ")");
    if (!change.changed) {
        if (action == ListAction::Remove) return {0, userPath + " has no Velvet Tide entry: nothing to remove"};
        return {0, userPath + " lists Velvet Tide already" + std::string(only ? ", the only one the daemon runs" : "")};
    }

    ReplacingFile file(userPath);
    if (file.IsOpen()) {
        errno = 0;
        if (std::fwrite(change.text.data(), 1, change.text.size(), file.Stream()) != change.text.size())
            std::fflush(file.Stream());  // the stream's error flag makes the commit fail
    }
    if (!file.IsOpen() || !file.Commit())
        return LeftAlone("cannot write " + userPath + ": " + std::strerror(file.Error() ? file.Error() : EIO));
    if (action == ListAction::Remove) return {0, "took Velvet Tide out of the list in " + userPath};
    // The index counts from 0: appended to a list of three, the entry is reported as 3.
    return {0, "Velvet Tide is in the list in " + userPath + " (entry " + std::to_string(change.index) + ")" +
                   (only ? ", the only one the daemon runs" : "")};
}

}  // namespace vt::hack
