// File replacement on Windows (the rest: replacing_file.cpp).
//
//   implements: a fresh temporary file beside the target (checked first, then opened), the
//               move over an existing target in three renames with the old file put back
//               when the last one fails, the file's bytes committed to the disk before the
//               move, a folder or a file that may not be written refused
//   lacks:      links are not followed (rare there, and fopen follows the ones there are);
//               the old file's permissions and owner are not carried over (a new file takes
//               the folder's, as Windows gives them); a folder has no sync of its own
#include "platform/replacing_file.h"

#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <utility>

namespace vt {

namespace {

bool FileExists(const std::string& path) {
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
        return true;
    }
    return false;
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

}  // namespace

int FileSteps::SyncFile(std::FILE* file) { return _commit(_fileno(file)) == 0 ? 0 : errno; }

int FileSteps::Rename(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : (errno ? errno : EACCES);
}

// NTFS keeps its own journal of the folder's entries; there is no call to sync a folder.
int FileSteps::SyncFolderOf(const std::string&) { return 0; }

std::string ReplacingFile::FollowLinks(const std::string& path, int& error) {
    error = 0;
    return path;
}

// Opens a new file for writing without ever opening one that exists already. The old
// msvcrt.dll knows no "x" mode; a check first is good enough for files that only this user's
// program writes.
void ReplacingFile::Open(const std::string& given, const ReplaceRules&) {
    m_strTarget = given;
    if (const int refusal = RefusalOf(m_strTarget); refusal != 0) {
        m_nError = refusal;
        return;
    }
    for (unsigned attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
        std::string name = TempNameFor(m_strTarget, attempt);
        if (FileExists(name)) continue;
        errno = 0;
        m_pFile = std::fopen(name.c_str(), "wb");
        if (m_pFile != nullptr) {
            m_strTempPath = std::move(name);
            return;
        }
        m_nError = errno ? errno : EACCES;
        if (!FileExists(name)) return;  // the directory refuses us: trying again won't help
    }
    m_nError = EEXIST;
}

// Windows' rename refuses an existing target. Move the old file aside first, so that a
// failing second rename can put it back instead of leaving no file at all.
int ReplacingFile::MoveOver() {
    if (m_pSteps->Rename(m_strTempPath, m_strTarget) == 0) return 0;
    const std::string aside = m_strTempPath + ".old";
    if (const int error = m_pSteps->Rename(m_strTarget, aside); error != 0) return error;
    if (const int error = m_pSteps->Rename(m_strTempPath, m_strTarget); error != 0) {
        m_pSteps->Rename(aside, m_strTarget);
        return error;
    }
    std::remove(aside.c_str());
    return 0;
}

}  // namespace vt
