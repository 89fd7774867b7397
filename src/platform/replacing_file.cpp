#include "platform/replacing_file.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <utility>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace vt {

namespace {

bool FileExists(const std::string& path) {
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
        return true;
    }
    return false;
}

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

// Opens a new file for writing without ever opening one that exists already. Made by fopen,
// so it gets the permissions any new file of the user gets.
std::FILE* OpenFreshFile(const std::string& target, std::string& tempPath) {
    constexpr unsigned ATTEMPTS = 16;
    for (unsigned attempt = 0; attempt < ATTEMPTS; ++attempt) {
        std::string name = TempNameFor(target, attempt);
#ifdef _WIN32
        // The old msvcrt.dll knows no "x" mode; a check first is good enough for files that
        // only this user's program writes.
        if (FileExists(name)) continue;
        std::FILE* f = std::fopen(name.c_str(), "wb");
#else
        std::FILE* f = std::fopen(name.c_str(), "wbx");
#endif
        if (f != nullptr) {
            tempPath = std::move(name);
            return f;
        }
        if (!FileExists(name)) return nullptr;  // the directory refuses us: trying again won't help
    }
    return nullptr;
}

// Puts the finished temporary file in the target's place.
bool MoveOver(const std::string& tempPath, const std::string& target) {
#ifdef _WIN32
    // Windows' rename refuses an existing target. Move the old file aside first, so that a
    // failing second rename can put it back instead of leaving no file at all.
    if (std::rename(tempPath.c_str(), target.c_str()) == 0) return true;
    const std::string aside = tempPath + ".old";
    if (std::rename(target.c_str(), aside.c_str()) != 0) return false;
    if (std::rename(tempPath.c_str(), target.c_str()) != 0) {
        std::rename(aside.c_str(), target.c_str());
        return false;
    }
    std::remove(aside.c_str());
    return true;
#else
    // POSIX rename replaces the target atomically: a reader sees the old file or the new one.
    return std::rename(tempPath.c_str(), target.c_str()) == 0;
#endif
}

// An existing target that may not be written (a settings file the user made read-only) is
// left alone, as an open for writing would have refused it.
bool MayReplace(const std::string& target) {
    if (!FileExists(target)) return true;
    std::FILE* f = std::fopen(target.c_str(), "r+b");
    if (f == nullptr) return false;
    std::fclose(f);
    return true;
}

#ifndef _WIN32
// Through a symbolic link the file it names is replaced, not the link.
std::string ResolveLinks(const std::string& target) {
    char* real = realpath(target.c_str(), nullptr);
    if (real == nullptr) return target;  // no such file yet: it will be made as named
    std::string resolved = real;
    std::free(real);
    return resolved;
}

// The new file keeps the old one's permissions rather than the defaults of a new file.
void KeepPermissions(const std::string& target, std::FILE* file) {
    struct stat st;
    if (stat(target.c_str(), &st) == 0) fchmod(fileno(file), st.st_mode & 07777);
}
#endif

}  // namespace

ReplacingFile::ReplacingFile(std::string target) : m_strTarget(std::move(target)) {
#ifndef _WIN32
    m_strTarget = ResolveLinks(m_strTarget);
#endif
    if (!MayReplace(m_strTarget)) return;
    m_pFile = OpenFreshFile(m_strTarget, m_strTempPath);
#ifndef _WIN32
    if (m_pFile != nullptr) KeepPermissions(m_strTarget, m_pFile);
#endif
}

ReplacingFile::~ReplacingFile() { Discard(); }

bool ReplacingFile::Commit() {
    if (m_pFile == nullptr) return false;
    bool ok = std::ferror(m_pFile) == 0;
    ok = std::fflush(m_pFile) == 0 && ok;
    ok = std::fclose(m_pFile) == 0 && ok;  // a full disk may only show up here
    m_pFile = nullptr;
    if (ok) ok = MoveOver(m_strTempPath, m_strTarget);
    if (ok) {
        m_strTempPath.clear();
    } else {
        Discard();
    }
    return ok;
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
