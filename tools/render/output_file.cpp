#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "quoted_text.h"
#include "temp_file_guard.h"

namespace vt::render_tool {

namespace {

std::string Reason(const std::string& shown, int err) {
    return "cannot write " + shown + ": " + std::strerror(err ? err : EIO);
}

// A name that does not exist yet, made comparable: its folder with every link and ".."
// resolved, then the name itself.
std::string CanonicalNewName(const std::string& target) {
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    char* real = realpath(folder.c_str(), nullptr);
    if (real == nullptr) return target;
    std::string canonical = real;
    std::free(real);
    return canonical + "/" + name;
}

}  // namespace

OutputFile::~OutputFile() { Discard(); }

std::string OutputFile::Shown() const { return Quoted(m_strPath); }

std::FILE* OutputFile::Stream() const { return m_replacing ? m_replacing->Stream() : m_pFile; }

bool OutputFile::Open(const std::string& path, std::string& error) {
    Discard();
    m_strPath = path;
    if (path == "-") {
        m_pFile = stdout;
        m_bStdout = true;
        NoteIdentity(STDOUT_FILENO, {});
        return true;
    }
    // A device or a pipe (/dev/null, a FIFO, /dev/stdout) is written as it is. The check is
    // made again on the opened descriptor, which was opened without O_CREAT or O_TRUNC, so a
    // regular file swapped in meanwhile is neither made nor emptied but replaced as any other.
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) return error = Reason(Shown(), EISDIR), false;
        const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);  // a pipe waits for its reader
        if (fd < 0) return error = Reason(Shown(), errno), false;
        if (fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
            m_pFile = fdopen(fd, "wb");
            if (m_pFile == nullptr) {
                const int err = errno;
                close(fd);
                return error = Reason(Shown(), err), false;
            }
            NoteIdentity(fd, {});
            return true;
        }
        close(fd);
    }
    {
        // Made and recorded as one step: a quit signal between the two would leave it behind.
        QuitSignalsHeld held;
        m_replacing = std::make_unique<ReplacingFile>(path);
        if (m_replacing->IsOpen()) m_nTempSlot = RecordTempFile(m_replacing->TempPath());
    }
    if (!m_replacing->IsOpen()) {
        error = Reason(Shown(), m_replacing->Error());
        Discard();
        return false;
    }
    NoteIdentity(-1, m_replacing->Target());
    return true;
}

void OutputFile::NoteIdentity(int fd, const std::string& target) {
    struct stat st;
    m_bExists = fd >= 0 ? fstat(fd, &st) == 0 : stat(target.c_str(), &st) == 0;
    if (m_bExists) {
        m_device = st.st_dev;
        m_inode = st.st_ino;
    } else {
        m_strCanonical = fd >= 0 ? m_strPath : CanonicalNewName(target);
    }
}

bool OutputFile::SameFileAs(const OutputFile& other) const {
    if (m_bExists != other.m_bExists) return false;
    if (m_bExists) return m_device == other.m_device && m_inode == other.m_inode;
    return m_strCanonical == other.m_strCanonical;
}

bool OutputFile::WouldWrite(const std::string& path) const {
    int error = 0;
    const std::string target = ReplacingFile::FollowLinks(path, error);
    struct stat st;
    const bool exists = stat(target.c_str(), &st) == 0;
    if (exists != m_bExists) return false;
    if (exists) return st.st_dev == m_device && st.st_ino == m_inode;
    return CanonicalNewName(target) == m_strCanonical;
}

bool OutputFile::Commit(std::string& error) {
    if (m_replacing) {
        const bool ok = m_replacing->Commit();
        if (!ok) error = Reason(Shown(), m_replacing->Error());
        Discard();
        return ok;
    }
    if (m_pFile == nullptr) return error = Reason(Shown(), EBADF), false;
    // The first failure names the reason; a stream error without errno is an I/O error.
    int err = std::ferror(m_pFile) ? EIO : 0;
    errno = 0;
    if (std::fflush(m_pFile) != 0 && !err) err = errno ? errno : EIO;
    errno = 0;
    if (!m_bStdout && std::fclose(m_pFile) != 0 && !err) err = errno ? errno : EIO;  // a full disk may only show here
    m_pFile = nullptr;
    if (err) return error = Reason(Shown(), err), false;
    return true;
}

void OutputFile::Discard() {
    m_replacing.reset();  // removes an uncommitted temporary file
    ForgetTempFile(m_nTempSlot);
    m_nTempSlot = -1;
    if (m_pFile != nullptr && !m_bStdout) std::fclose(m_pFile);
    m_pFile = nullptr;
    m_bStdout = false;
}

}  // namespace vt::render_tool
