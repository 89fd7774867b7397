// The part of a file replacement that is the same on every system: the temporary name, the
// order of the steps at commit, and the clean-up. What the system itself is asked (how the
// target is looked at, opened, renamed over and synced) lives in replacing_file_posix.cpp and
// replacing_file_win32.cpp, one of which the build takes.
#include "platform/replacing_file.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <utility>

namespace vt {

std::string ReplacingFile::TempNameFor(const std::string& target, unsigned attempt) {
    static std::atomic<unsigned> counter{0};
    const auto ticks = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    const auto local = reinterpret_cast<std::uintptr_t>(&attempt);  // differs between processes with ASLR
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".tmp-%llx-%x-%x",
                  static_cast<unsigned long long>(ticks ^ local), counter++, attempt);
    return target + suffix;
}

ReplacingFile::ReplacingFile(std::string target, ReplaceRules rules, FileSteps* steps) {
    if (steps != nullptr) m_pSteps = steps;
    Open(target, rules);
    if (m_pFile == nullptr) Fail(m_nError ? m_nError : EIO);
}

ReplacingFile::~ReplacingFile() { Discard(); }

bool ReplacingFile::Write(const void* data, size_t size) {
    if (m_pFile == nullptr) return false;
    errno = 0;
    if (std::fwrite(data, 1, size, m_pFile) == size) return true;
    if (m_nWriteError == 0) m_nWriteError = errno ? errno : EIO;
    return false;
}

bool ReplacingFile::Finish() {
    if (m_bFinished) return true;
    if (m_pFile == nullptr) {
        if (m_nError == 0) m_nError = EBADF;  // committed already
        return false;
    }
    int error = std::ferror(m_pFile) ? (m_nWriteError ? m_nWriteError : EIO) : 0;
    errno = 0;
    if (std::fflush(m_pFile) != 0 && error == 0) error = errno ? errno : EIO;
    // On the disk before it takes the old file's place: otherwise a crash right after the
    // rename can leave the name on a file whose bytes never reached the disk (an empty file).
    // A device written in place has nothing to sync (a terminal or a pipe would refuse).
    if (error == 0 && !m_bInPlace) error = m_pSteps->SyncFile(m_pFile);
    errno = 0;
    if (std::fclose(m_pFile) != 0 && error == 0) error = errno ? errno : EIO;  // a full disk may only show up here
    m_pFile = nullptr;
    if (error != 0) {
        Fail(error);
        return false;
    }
    m_bFinished = true;
    return true;
}

bool ReplacingFile::Commit() {
    if (!Finish()) return false;
    m_bFinished = false;
    if (m_bInPlace) return true;
    if (const int error = MoveOver(); error != 0) {
        Fail(error);
        return false;
    }
    m_strTempPath.clear();
    // The new file is in place whatever this says: a file system that cannot sync a folder
    // still has the rename, so a refusal here is no failure of the save.
    m_pSteps->SyncFolderOf(m_strTarget);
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
