#include "platform/replacing_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include <sys/stat.h>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vt {

namespace {

// A name beside `target` that no other writer (of this or another process) is likely to pick;
// the exclusive open below turns a collision into another try instead of a shared file.
std::string TempNameFor(const std::string& target, unsigned attempt) {
    static std::atomic<unsigned> counter{0};
    const auto ticks = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    const auto local = reinterpret_cast<std::uintptr_t>(&attempt);  // differs between processes with ASLR
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".tmp-%llx-%x-%x",
                  static_cast<unsigned long long>(ticks ^ local), counter++, attempt);
    return target + suffix;
}

constexpr unsigned NAME_ATTEMPTS = 16;

#ifdef _WIN32

bool FileExists(const std::string& path) {
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
        return true;
    }
    return false;
}

// Opens a new file for writing without ever opening one that exists already. The old
// msvcrt.dll knows no "x" mode; a check first is good enough for files that only this user's
// program writes.
std::FILE* OpenFreshFile(const std::string& target, std::string& tempPath, int& error) {
    for (unsigned attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
        std::string name = TempNameFor(target, attempt);
        if (FileExists(name)) continue;
        errno = 0;
        std::FILE* f = std::fopen(name.c_str(), "wb");
        if (f != nullptr) {
            tempPath = std::move(name);
            return f;
        }
        error = errno ? errno : EACCES;
        if (!FileExists(name)) return nullptr;  // the directory refuses us: trying again won't help
    }
    error = EEXIST;
    return nullptr;
}

// Windows' rename refuses an existing target. Move the old file aside first, so that a
// failing second rename can put it back instead of leaving no file at all.
int MoveOver(const std::string& tempPath, const std::string& target) {
    if (std::rename(tempPath.c_str(), target.c_str()) == 0) return 0;
    const std::string aside = tempPath + ".old";
    if (std::rename(target.c_str(), aside.c_str()) != 0) return errno ? errno : EACCES;
    if (std::rename(tempPath.c_str(), target.c_str()) != 0) {
        const int error = errno ? errno : EACCES;
        std::rename(aside.c_str(), target.c_str());
        return error;
    }
    std::remove(aside.c_str());
    return 0;
}

// An existing target that may not be written is left alone, as an open for writing would
// have refused it; a folder is no file to replace (fopen cannot open one there, so without
// this check it would pass for no file at all and be moved aside by the commit).
int RefusalOf(const std::string& target) {
    struct _stat st;
    if (_stat(target.c_str(), &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFDIR) return EISDIR;
    if (!FileExists(target)) return 0;
    std::FILE* f = std::fopen(target.c_str(), "r+b");
    if (f == nullptr) return errno ? errno : EACCES;
    std::fclose(f);
    return 0;
}

#else

// The target's permission bits, or -1 when there is no such file yet.
int ExistingMode(const std::string& target) {
    struct stat st;
    return stat(target.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// Opens a new file for writing without ever opening one that exists already. It starts
// private when it is to take over an existing file's permissions (so that it is never more
// open than the old file, even for a moment); otherwise it is made with the permissions any
// new file of the user gets.
std::FILE* OpenFreshFile(const std::string& target, std::string& tempPath, int& error) {
    const int keep = ExistingMode(target);
    for (unsigned attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
        std::string name = TempNameFor(target, attempt);
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
                            keep >= 0 ? 0600 : 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            error = errno;  // the directory refuses us: trying again won't help
            return nullptr;
        }
        tempPath = std::move(name);
        std::FILE* f = nullptr;
        if (keep >= 0 && fchmod(fd, static_cast<mode_t>(keep)) != 0) {
            error = errno;
        } else if ((f = fdopen(fd, "wb")) == nullptr) {
            error = errno;
        }
        if (f == nullptr) close(fd);  // the caller removes the file by its name
        return f;
    }
    error = EEXIST;
    return nullptr;
}

// POSIX rename replaces the target atomically: a reader sees the old file or the new one.
int MoveOver(const std::string& tempPath, const std::string& target) {
    return std::rename(tempPath.c_str(), target.c_str()) == 0 ? 0 : errno;
}

// An existing target that may not be written (a settings file the user made read-only) is
// left alone, as an open for writing would have refused it; a folder is no file to replace.
int RefusalOf(const std::string& target) {
    struct stat st;
    if (stat(target.c_str(), &st) != 0) return 0;  // nothing there yet
    if (S_ISDIR(st.st_mode)) return EISDIR;
    return faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

#endif

}  // namespace

std::string ReplacingFile::FollowLinks(const std::string& path, int& error) {
    error = 0;
#ifdef _WIN32
    return path;  // links are rare there, and fopen follows the ones there are
#else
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
#endif
}

ReplacingFile::ReplacingFile(std::string target) {
    int error = 0;
    m_strTarget = FollowLinks(target, error);
    if (error == 0) error = RefusalOf(m_strTarget);
    if (error == 0) m_pFile = OpenFreshFile(m_strTarget, m_strTempPath, error);
    if (m_pFile == nullptr) Fail(error ? error : EIO);
}

ReplacingFile::~ReplacingFile() { Discard(); }

bool ReplacingFile::Commit() {
    if (m_pFile == nullptr) {
        if (m_nError == 0) m_nError = EBADF;  // committed already
        return false;
    }
    int error = std::ferror(m_pFile) ? EIO : 0;
    errno = 0;
    if (std::fflush(m_pFile) != 0 && error == 0) error = errno ? errno : EIO;
    errno = 0;
    if (std::fclose(m_pFile) != 0 && error == 0) error = errno ? errno : EIO;  // a full disk may only show up here
    m_pFile = nullptr;
    if (error == 0) error = MoveOver(m_strTempPath, m_strTarget);
    if (error != 0) {
        Fail(error);
        return false;
    }
    m_strTempPath.clear();
    return true;
}

void ReplacingFile::Fail(int error) {
    if (m_nError == 0) m_nError = error;
    Discard();
}

void ReplacingFile::Discard() {
    if (m_pFile != nullptr) {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
    if (!m_strTempPath.empty()) {
        std::remove(m_strTempPath.c_str());
        m_strTempPath.clear();
    }
}

}  // namespace vt
