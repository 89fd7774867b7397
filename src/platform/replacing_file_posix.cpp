// File replacement on POSIX systems (the rest: replacing_file.cpp).
//
//   implements: links followed as the kernel follows them (or the link itself replaced), an
//               exclusive open of the temporary file, the old file's permissions, owner and
//               group, devices and pipes written in place when asked (opened without
//               waiting), fsync of the file before the rename and of the folder after it,
//               rename as the one atomic step
//   lacks:      extended attributes and ACLs of the old file are not carried over
#include "platform/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace vt {

namespace {

// Gives the new file the old one's owner and group. Root may give both; an ordinary user at
// most a group it belongs to, and otherwise the file is simply the user's own, as any file
// the user saves is: false then, and no failure of the save.
bool KeepOwner(int fd, const struct stat& old) {
    if (old.st_uid == geteuid() && old.st_gid == getegid()) return true;
    return fchown(fd, old.st_uid, old.st_gid) == 0 || fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0;
}

// Opens a new file for writing without ever opening one that exists already. It starts
// private when it is to take over an existing file's permissions (so that it is never more
// open than the old file, even for a moment); otherwise it is made with the permissions any
// new file of the user gets. `old` is the file it replaces, or nullptr.
std::FILE* OpenFreshFile(const std::string& name, const struct stat* old, int& error) {
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
                        old != nullptr ? 0600 : 0666);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    if (old != nullptr) {
        // Owner first: a change of owner may clear the set-id bits that the mode then restores.
        (void)KeepOwner(fd, *old);
        if (fchmod(fd, old->st_mode & 07777) != 0) error = errno;
    }
    std::FILE* f = error == 0 ? fdopen(fd, "wb") : nullptr;
    if (f == nullptr) {
        if (error == 0) error = errno;
        close(fd);
        unlink(name.c_str());  // made, but not as it must be: it goes again
    }
    return f;
}

// A device or a pipe opened to be written as it is. Without waiting: a pipe nobody reads
// would hold the program in open() for good (it answers ENXIO instead), and a serial line
// would wait for its carrier. Once open, writes block as on any file.
std::FILE* OpenInPlace(const std::string& target, int& error, bool& becameFile) {
    becameFile = false;
    const int fd = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISREG(st.st_mode)) {
        // Swapped for a regular file between the two looks: opened without O_CREAT or
        // O_TRUNC, so nothing happened to it; it is replaced like any other.
        becameFile = true;
        close(fd);
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    std::FILE* f = flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 ? fdopen(fd, "wb") : nullptr;
    if (f == nullptr) {
        error = errno ? errno : EIO;
        close(fd);
    }
    return f;
}

}  // namespace

int FileSteps::SyncFile(std::FILE* file) { return fsync(fileno(file)) == 0 ? 0 : errno; }

int FileSteps::Rename(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int FileSteps::SyncFolderOf(const std::string& file) {
    const size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int error = fsync(fd) == 0 ? 0 : errno;
    close(fd);
    return error;
}

std::string ReplacingFile::FollowLinks(const std::string& path, int& error) {
    error = 0;
    // As many links as the kernel itself follows on one path before it gives up.
    constexpr int MAX_LINKS = 40;
    std::string name = path;
    for (int hops = 0; hops <= MAX_LINKS; ++hops) {
        struct stat st;
        if (lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return name;
        // Some links tell no size (those in /proc): room for any path then.
        std::vector<char> held(std::max<size_t>(static_cast<size_t>(st.st_size) + 2, 4096));
        const ssize_t n = readlink(name.c_str(), held.data(), held.size());
        if (n < 0 || static_cast<size_t>(n) >= held.size()) return name;  // changed under us
        const std::string link(held.data(), static_cast<size_t>(n));
        const size_t slash = name.rfind('/');
        if (link.empty() || link[0] == '/' || slash == std::string::npos) {
            name = link;
        } else {
            name = name.substr(0, slash + 1) + link;
        }
    }
    error = ELOOP;
    return path;
}

void ReplacingFile::Open(const std::string& given, const ReplaceRules& rules) {
    int error = 0;
    struct stat st;
    // A device or a pipe is looked at, and opened, through the links as the kernel follows
    // them: some name no path (/dev/stdout on a pipe leads to /proc/self/fd/1, "pipe:[1234]").
    // Only a file to be replaced needs the name its links end at, to put the new one beside it.
    const bool device = !rules.replaceLink && stat(given.c_str(), &st) == 0 && !S_ISREG(st.st_mode) &&
                        !S_ISDIR(st.st_mode);
    m_strTarget = rules.replaceLink || device ? given : FollowLinks(given, error);
    if (error != 0) {
        m_nError = error;
        return;
    }
    // With the link itself to be replaced, the name is looked at as it is: a link there is
    // as good as no file (nothing of what it names is kept or touched).
    bool exists = (rules.replaceLink ? lstat(m_strTarget.c_str(), &st) : stat(m_strTarget.c_str(), &st)) == 0;
    if (exists && S_ISLNK(st.st_mode)) exists = false;
    if (exists && S_ISDIR(st.st_mode)) {
        m_nError = EISDIR;
        return;
    }
    if (exists && !S_ISREG(st.st_mode)) {
        if (!rules.writeDevicesInPlace) {
            m_nError = ENOTSUP;  // a rename would put a file where the device or pipe was
            return;
        }
        bool becameFile = false;
        m_pFile = OpenInPlace(m_strTarget, error, becameFile);
        m_bInPlace = m_pFile != nullptr;
        if (!becameFile) {
            if (m_pFile == nullptr) m_nError = error;
            return;
        }
        if (device) m_strTarget = FollowLinks(given, error);  // a file now: the one its links name
        if (error != 0 || stat(m_strTarget.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            m_nError = EAGAIN;  // changing under us: leave it be
            return;
        }
    }
    // An existing file that may not be written (a settings file the user made read-only) is
    // left alone, as an open for writing would have refused it.
    if (exists && faccessat(AT_FDCWD, m_strTarget.c_str(), W_OK, AT_EACCESS) != 0) {
        m_nError = errno;
        return;
    }
    for (unsigned attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
        std::string name = TempNameFor(m_strTarget, attempt);
        error = 0;
        m_pFile = OpenFreshFile(name, exists ? &st : nullptr, error);
        if (m_pFile != nullptr) {
            m_strTempPath = std::move(name);
            return;
        }
        if (error != EEXIST) {
            m_nError = error;  // the folder refuses us: trying again won't help
            return;
        }
    }
    m_nError = EEXIST;
}

// POSIX rename replaces the target atomically: a reader sees the old file or the new one.
int ReplacingFile::MoveOver() { return m_pSteps->Rename(m_strTempPath, m_strTarget); }

}  // namespace vt
