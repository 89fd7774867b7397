/*
 * Writes a numbered run of PNG pictures into a hidden temporary folder and renames them to their
 * final names only on Commit. Open has to succeed first, since it makes that folder; each Add then
 * encodes one frame into a member file and remembers the link-resolved target it belongs to.
 * Members and targets share an index, which lets Commit and Discard pair them by position alone.
 */
#include "picture_sequence.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "frame_writers.h"
#include "platform/replacing_file.h"
#include "quoted_text.h"
#include "temp_file_guard.h"

namespace vt::render_tool {

namespace {

std::string Reason(const std::string& name, int err) {
    return "cannot write " + Quoted(name) + ": " + std::strerror(err ? err : EIO);
}

}  // namespace

PictureSequence::~PictureSequence() { Discard(); }

std::string PictureSequence::Shown() const { return Quoted(m_strPattern); }

std::string PictureSequence::Member(size_t index) const { return m_strFolder + "/" + std::to_string(index); }

bool PictureSequence::Open(const std::string& pattern, std::string& error) {
    Discard();
    m_strPattern = pattern;
    if (!ParseSequencePattern(pattern, m_pattern, error)) return false;
    const size_t slash = m_pattern.before.rfind('/');
    // The temporary folder goes beside the pictures because rename cannot cross filesystems:
    // "out/f" gives "out/", a prefix without a slash gives ".".
    const std::string folder = slash == std::string::npos ? "." : m_pattern.before.substr(0, slash + 1);
    std::vector<char> name(folder.begin(), folder.end());
    const char suffix[] = "/.velvet-tide-render.tmp-XXXXXX";
    // sizeof counts the terminating NUL too, which mkdtemp needs.
    name.insert(name.end(), suffix, suffix + sizeof suffix);
    // Made and recorded as one step: a quit signal between the two would leave it behind.
    QuitSignalsHeld held;
    if (mkdtemp(name.data()) == nullptr) return error = Reason(pattern, errno), false;
    m_strFolder = name.data();
    m_nSlot = RecordTempFolder(m_strFolder);
    return true;
}

bool PictureSequence::Add(const FrameBuffer& fb, std::string& error) {
    // Names count from 1 but members from 0: the first picture is member 0.
    const std::string shown = NameOf(static_cast<uint32_t>(m_targets.size() + 1));
    int err = 0;
    const std::string target = ReplacingFile::FollowLinks(shown, err);
    if (err) return error = Reason(shown, err), false;
    // The old file's permissions are kept; one that may not be written is refused.
    struct stat st;
    int keep = -1;
    if (stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return error = Reason(shown, EISDIR), false;
        if (!S_ISREG(st.st_mode)) return error = "cannot write " + Quoted(shown) + ": not a regular file", false;
        if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return error = Reason(shown, errno), false;
        keep = static_cast<int>(st.st_mode & 07777);
    }
    const std::string member = Member(m_targets.size());
    int fd;
    {
        QuitSignalsHeld held;
        // A picture replacing an old file starts at 0600 and gets the old mode from fchmod, which
        // ignores the umask; a new one gets 0666 less the umask.
        fd = open(member.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, keep >= 0 ? 0600 : 0666);
        if (fd < 0) return error = Reason(shown, errno), false;
        m_targets.push_back(target);
        SetTempFolderFiles(m_nSlot, static_cast<int>(m_targets.size()));
    }
    std::FILE* f = nullptr;
    if ((keep >= 0 && fchmod(fd, static_cast<mode_t>(keep)) != 0) || (f = fdopen(fd, "wb")) == nullptr) {
        err = errno;
        close(fd);
        return error = Reason(shown, err), false;
    }
    std::string reason;
    bool ok = WritePng(f, fb, reason);
    errno = 0;
    // Closed even after a failed encode, but then the encoder's reason is kept.
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        reason = std::strerror(errno ? errno : EIO);
    }
    if (!ok) error = "cannot write " + Quoted(shown) + ": " + reason;
    return ok;
}

bool PictureSequence::Commit(std::string& error) {
    // If the third rename fails, m_nMoved is 2: two pictures stay in place and Discard unlinks
    // from member 2 on.
    for (; m_nMoved < m_targets.size(); ++m_nMoved) {
        if (std::rename(Member(m_nMoved).c_str(), m_targets[m_nMoved].c_str()) != 0) {
            error = Reason(NameOf(static_cast<uint32_t>(m_nMoved + 1)), errno);
            Discard();
            return false;
        }
    }
    Discard();
    return true;
}

void PictureSequence::Discard() {
    if (m_strFolder.empty()) return;
    for (size_t i = m_nMoved; i < m_targets.size(); ++i) unlink(Member(i).c_str());
    // rmdir removes only an empty folder, hence the unlinks first.
    rmdir(m_strFolder.c_str());
    ForgetTempFile(m_nSlot);
    m_nSlot = -1;
    m_strFolder.clear();
}

}  // namespace vt::render_tool
