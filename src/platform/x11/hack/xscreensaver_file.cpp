#include "platform/x11/hack/xscreensaver_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "base/quoted_text.h"
#include "platform/x11/hack/xscreensaver_list.h"

namespace vt::hack {

namespace {

ListFileResult LeftAlone(const std::string& why) { return {2, why + ": left alone"}; }

int64_t Nanoseconds(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

// What tells one state of the file from another without its bytes.
struct Look {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modified = 0, changed = 0;
    bool operator==(const Look&) const = default;
};

Look LookOf(const struct stat& st) {
    return {true, st.st_dev, st.st_ino, st.st_size, Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
}

struct FileState {
    Look look;
    std::optional<std::string> text;  // nullopt: no file (a dangling link is none either)
    bool steady = true;               // nothing changed while it was read
};

// The file as it is now; false with the reason when it is no regular file or cannot be read.
// A device is never opened (an open alone may do something to one).
bool ReadFile(const std::string& path, ListEditSteps* steps, FileState& out, std::string& why) {
    out = {};
    auto cannot = [&](int error) { return why = "cannot read " + Quoted(path) + ": " + std::strerror(error), false; };
    struct stat named;
    if (stat(path.c_str(), &named) != 0) return errno == ENOENT ? true : cannot(errno);
    if (!S_ISREG(named.st_mode)) return why = Quoted(path) + " is not a regular file", false;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) return cannot(errno);
        out.steady = false;  // gone between the two looks
        return true;
    }
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    struct stat before, after;
    if (fstat(fd, &before) != 0) return cannot(errno);
    if (!S_ISREG(before.st_mode)) return why = Quoted(path) + " is not a regular file", false;
    if (steps) steps->Reading();
    std::string text;
    char buffer[8192];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return cannot(errno);
        text.append(buffer, static_cast<size_t>(n));
    }
    out.look = LookOf(before);
    out.text = std::move(text);
    // Written while it was read, or its name given to another file meanwhile.
    out.steady = fstat(fd, &after) == 0 && LookOf(after) == out.look && stat(path.c_str(), &named) == 0 &&
                 LookOf(named) == out.look;
    return true;
}

// An unreadable defaults file gives an empty string, not an error; Add then starts a list holding
// just its own entry.
std::string DefaultsText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The replacement's steps with one check put in front of the rename: the file there must
// still be the one the edit was made to. Otherwise the rename is refused (EAGAIN) and the
// edit starts again from what the other program wrote.
class CheckedSteps final : public FileSteps {
public:
    CheckedSteps(ListEditSteps& steps, const FileState& read) : m_steps(steps), m_read(read) {}
    int SyncFile(std::FILE* file) override { return m_steps.SyncFile(file); }
    int Rename(const std::string& from, const std::string& to) override {
        FileState now;
        std::string ignored;
        if (!ReadFile(to, nullptr, now, ignored) || !now.steady || now.look != m_read.look || now.text != m_read.text) {
            m_bChanged = true;
            return EAGAIN;
        }
        return m_steps.Rename(from, to);
    }
    int SyncFolderOf(const std::string& file) override { return m_steps.SyncFolderOf(file); }
    bool Changed() const { return m_bChanged; }

private:
    ListEditSteps& m_steps;
    const FileState& m_read;
    bool m_bChanged = false;
};

}  // namespace

int64_t ListEditSteps::Now() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return Nanoseconds(now);
}

void ListEditSteps::Pause() { std::this_thread::sleep_for(std::chrono::nanoseconds(LIST_FILE_STILL_NS)); }

ListFileResult EditXScreenSaverFile(const std::string& userPath, const std::string& defaultsPath,
                                    ListAction action, bool only, ListEditSteps* steps) {
    ListEditSteps realSteps;
    if (steps == nullptr) steps = &realSteps;
    const std::string shown = Quoted(userPath);
    std::optional<Look> seen;  // the file before the last pause, when it was read whole then
    std::optional<std::string> defaults;  // the daemon's own list, read once for every try
    for (int reads = 0; reads < LIST_FILE_READS; ++reads) {
        FileState read;
        std::string why;
        if (!ReadFile(userPath, steps, read, why)) return LeftAlone(why);
        // Still: not written while it was read, and left alone for a moment (by its times, or
        // seen unchanged over a pause when its times lie ahead of our clock).
        const int64_t age = steps->Now() - std::max(read.look.modified, read.look.changed);
        const bool still = read.steady && (!read.look.exists || age >= LIST_FILE_STILL_NS || seen == read.look);
        if (!still) {
            seen = read.steady ? std::optional<Look>(read.look) : std::nullopt;
            steps->Pause();
            continue;
        }

        ListChange change;
        if (action == ListAction::Add && !defaults) defaults = DefaultsText(defaultsPath);
        const bool readable = action == ListAction::Add
                                  ? AddToXScreenSaverList(read.text, *defaults, only, change, why)
                                  : RemoveFromXScreenSaverList(read.text.value_or(""), change, why);
        if (!readable) return LeftAlone(shown + " is not in XScreenSaver's format (" + why + ")");
        if (!change.changed) {
            if (action == ListAction::Remove) return {0, shown + " has no Velvet Tide entry: nothing to remove"};
            return {0, shown + " lists Velvet Tide already" + std::string(only ? ", the only one the daemon runs" : "")};
        }

        CheckedSteps checked(*steps, read);
        ReplacingFile file(userPath, {}, &checked);
        if (file.IsOpen()) file.Write(change.text.data(), change.text.size());  // a short write fails the commit
        if (file.IsOpen() && file.Commit()) {
            if (action == ListAction::Remove) return {0, "took Velvet Tide out of the list in " + shown};
            return {0, "Velvet Tide is in the list in " + shown + " (entry " + std::to_string(change.index) + ")" +
                           (only ? ", the only one the daemon runs" : "")};
        }
        if (checked.Changed()) {
            seen.reset();  // another program wrote it meanwhile: again, from what it wrote
            continue;
        }
        const int error = file.Error() ? file.Error() : EIO;
        return LeftAlone("cannot write " + shown + ": " + std::strerror(error));
    }
    return LeftAlone(shown + " kept changing while it was edited (another program writes it)");
}

}  // namespace vt::hack
