#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vt::render_tool {

namespace {

std::string Reason(const std::string& what, const std::string& path, int err) {
    return "cannot " + what + " '" + path + "': " + std::strerror(err);
}

// The permissions a plain fopen would have given (mkstemp makes the file private).
mode_t CreationMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Open(const std::string& path, std::string& error) {
    m_strPath = path;
    if (path == "-") {
        m_pFile = stdout;
        return true;
    }
    // A device or a pipe (/dev/null, a FIFO) is written as it is: renaming a file over it would
    // replace the device node itself, and a partial write to it leaves no file behind anyway.
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) return error = Reason("write", path, EISDIR), false;
        m_pFile = std::fopen(path.c_str(), "wb");
        if (!m_pFile) return error = Reason("write", path, errno), false;
        m_bDirect = true;
        return true;
    }
    // Through a symbolic link the file it names is replaced, not the link.
    std::string target = path;
    if (char* real = realpath(path.c_str(), nullptr)) {
        target = real;
        std::free(real);
    }
    m_strTarget = target;
    std::vector<char> name(target.begin(), target.end());
    const char suffix[] = ".tmp-XXXXXX";
    name.insert(name.end(), suffix, suffix + sizeof suffix);  // with the terminating zero
    const int fd = mkstemp(name.data());
    if (fd < 0) return error = Reason("write", path, errno), false;
    m_strTempPath = name.data();
    fchmod(fd, CreationMode());
    m_pFile = fdopen(fd, "wb");
    if (!m_pFile) {
        const int err = errno;
        close(fd);
        Discard();
        return error = Reason("write", path, err), false;
    }
    return true;
}

bool OutputFile::Commit(std::string& error) {
    if (!m_pFile) return error = "cannot write '" + m_strPath + "'", false;
    const bool toStdout = m_strTempPath.empty() && !m_bDirect;
    // The first failure names the reason; a stream error without errno is an I/O error.
    int err = std::ferror(m_pFile) ? EIO : 0;
    errno = 0;
    if (std::fflush(m_pFile) != 0 && !err) err = errno ? errno : EIO;
    errno = 0;
    if (!toStdout && std::fclose(m_pFile) != 0 && !err) err = errno ? errno : EIO;  // a full disk may only show here
    m_pFile = nullptr;
    if (err) {
        Discard();
        return error = Reason("write", m_strPath, err), false;
    }
    if (toStdout || m_bDirect) return true;
    if (std::rename(m_strTempPath.c_str(), m_strTarget.c_str()) != 0) {
        err = errno;
        Discard();
        return error = Reason("replace", m_strPath, err), false;
    }
    m_strTempPath.clear();
    return true;
}

void OutputFile::Discard() {
    if (m_pFile && (m_bDirect || !m_strTempPath.empty())) std::fclose(m_pFile);
    m_pFile = nullptr;
    if (!m_strTempPath.empty()) std::remove(m_strTempPath.c_str());
    m_strTempPath.clear();
}

}  // namespace vt::render_tool
