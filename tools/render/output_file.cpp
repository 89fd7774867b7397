#include "output_file.h"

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

std::FILE* OutputFile::Stream() const { return m_replacing ? m_replacing->Stream() : m_bStdout ? stdout : nullptr; }

bool OutputFile::Open(const std::string& path, std::string& error) {
    Discard();
    m_strPath = path;
    if (path == "-") {
        m_bStdout = true;
        NoteIdentity(STDOUT_FILENO, {});
        return true;
    }
    {
        // Made and recorded as one step: a quit signal between the two would leave it behind.
        // A device or a pipe is written in place, opened without waiting: a pipe that no one
        // reads is a file that cannot be opened, as for the settings file.
        QuitSignalsHeld held;
        m_replacing = std::make_unique<ReplacingFile>(path, ReplaceRules{.writeDevicesInPlace = true});
        if (m_replacing->IsOpen() && !m_replacing->InPlace()) m_nTempSlot = RecordTempFile(m_replacing->TempPath());
    }
    if (!m_replacing->IsOpen()) {
        // ENXIO, "No such device or address", is what a pipe without a reader answers.
        struct stat st;
        const bool unread = m_replacing->Error() == ENXIO && stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
        error = unread ? "cannot write " + Shown() + ": no one reads the pipe" : Reason(Shown(), m_replacing->Error());
        Discard();
        return false;
    }
    NoteIdentity(m_replacing->InPlace() ? fileno(m_replacing->Stream()) : -1, m_replacing->Target());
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
    if (!m_bStdout) return error = Reason(Shown(), EBADF), false;
    // The first failure names the reason; a stream error without errno is an I/O error.
    int err = std::ferror(stdout) ? EIO : 0;
    errno = 0;
    if (std::fflush(stdout) != 0 && !err) err = errno ? errno : EIO;
    m_bStdout = false;
    if (err) return error = Reason(Shown(), err), false;
    return true;
}

void OutputFile::Discard() {
    m_replacing.reset();  // removes an uncommitted temporary file
    ForgetTempFile(m_nTempSlot);
    m_nTempSlot = -1;
    m_bStdout = false;
}

}  // namespace vt::render_tool
