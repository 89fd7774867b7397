#include "picture_sequence.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "frame_writers.h"
#include "quoted_text.h"
#include "temp_file_guard.h"

namespace vt::render_tool {

int SequenceSteps::Link(const std::string& from, const std::string& to) {
    return link(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

PictureSequence::PictureSequence(SequenceSteps* steps) {
    if (steps != nullptr) m_pSteps = steps;
}

PictureSequence::~PictureSequence() { Discard(); }

std::string PictureSequence::Shown() const { return Quoted(m_strPattern); }

std::string PictureSequence::Reason(size_t index, int err) const {
    // ENOTSUP is the replacement's answer to a device or a pipe, which a picture never
    // replaces: a rename would put a file in its place.
    return "cannot write " + Quoted(NameOf(static_cast<uint32_t>(index + 1))) + ": " +
           (err == ENOTSUP ? "not a regular file" : std::strerror(err ? err : EIO));
}

bool PictureSequence::Open(const std::string& pattern, std::string& error) {
    Discard();
    m_strPattern = pattern;
    return ParseSequencePattern(pattern, m_pattern, error) && Ready(error);
}

bool PictureSequence::Ready(std::string& error) {
    Picture picture;
    {
        // Made and recorded as one step: a quit signal between the two would leave it behind.
        QuitSignalsHeld held;
        picture.file = std::make_unique<ReplacingFile>(NameOf(static_cast<uint32_t>(m_pictures.size() + 1)),
                                                       ReplaceRules{}, m_pSteps);
        if (picture.file->IsOpen()) picture.slot = RecordTempFile(picture.file->TempPath());
    }
    if (!picture.file->IsOpen()) return error = Reason(m_pictures.size(), picture.file->Error()), false;
    m_pictures.push_back(std::move(picture));
    return true;
}

bool PictureSequence::Add(const FrameBuffer& fb, std::string& error) {
    if (m_nWritten == m_pictures.size() && !Ready(error)) return false;
    ReplacingFile& file = *m_pictures[m_nWritten].file;
    std::string reason;
    if (!WritePng(file.Stream(), fb, reason))
        return error = "cannot write " + Quoted(NameOf(static_cast<uint32_t>(m_nWritten + 1))) + ": " + reason, false;
    // Closed until the commit: a long sequence must not hold a descriptor for each picture.
    if (!file.Finish()) return error = Reason(m_nWritten, file.Error()), false;
    ++m_nWritten;
    return true;
}

bool PictureSequence::Move(size_t index, std::string& error) {
    Picture& picture = m_pictures[index];
    const std::string target = picture.file->Target();
    // The old file keeps a second name until every picture is in place, so that it can come
    // back if a later one cannot: a hard link, which leaves the target in place meanwhile, or,
    // where the file system has none, the old file moved aside.
    const std::string aside = picture.file->TempPath() + "-old";
    bool linked = false, kept = false;
    if (const int err = m_pSteps->Link(target, aside); err == 0) {
        linked = kept = true;
    } else if (err == EEXIST) {
        return error = Reason(index, EEXIST), false;
    } else if (err != ENOENT) {  // ENOENT: there is no old file to keep
        const int moved = m_pSteps->Rename(target, aside);
        if (moved != 0 && moved != ENOENT) return error = Reason(index, moved), false;
        kept = moved == 0;
    }
    if (kept) picture.aside = aside;
    if (!picture.file->Commit()) {
        if (kept && (linked ? unlink(aside.c_str()) == 0 : m_pSteps->Rename(aside, target) == 0))
            picture.aside.clear();
        return error = Reason(index, picture.file->Error()), false;
    }
    picture.moved = true;
    return true;
}

void PictureSequence::TakeBack() {
    // The last one moved first: through links two pictures may name one file, and then each
    // one's old file is what the picture before it left there.
    for (size_t i = m_nWritten; i-- > 0;) {
        Picture& picture = m_pictures[i];
        if (!picture.moved) continue;
        const std::string& target = picture.file->Target();
        const bool back = picture.aside.empty() ? unlink(target.c_str()) == 0
                                                : m_pSteps->Rename(picture.aside, target) == 0;
        if (back) picture.aside.clear();  // otherwise the old file stays under its second name
        picture.moved = false;
    }
}

bool PictureSequence::Commit(std::string& error) {
    // Held throughout: a quit signal half-way would leave some pictures moved and others not.
    QuitSignalsHeld held;
    for (size_t i = 0; i < m_nWritten; ++i) {
        if (!Move(i, error)) {
            TakeBack();
            Discard();
            return false;
        }
    }
    for (Picture& picture : m_pictures)
        if (!picture.aside.empty()) unlink(picture.aside.c_str());
    Discard();
    return true;
}

void PictureSequence::Discard() {
    for (Picture& picture : m_pictures) {
        picture.file.reset();  // removes a temporary file still there
        ForgetTempFile(picture.slot);
    }
    m_pictures.clear();
    m_nWritten = 0;
}

}  // namespace vt::render_tool
