// The numbered PNGs of --png-sequence, written as one output: each picture is a ReplacingFile
// (its temporary file beside its own target, flushed to the disk, the old file's permissions
// and owner kept, written through a symbolic link to the file the link names, a file that may
// not be written refused), and they take their places together at the end: all of them, or,
// when one cannot, none. A failure before that, or a quit signal, leaves no temporary file and
// every old picture as it was.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/frame_buffer.h"
#include "platform/replacing_file.h"
#include "sequence_pattern.h"

namespace vt::render_tool {

// The steps of the commit that reach the disk, so that a test can make one fail: the
// replacements' own, and the second name each old picture keeps until all are in place.
class SequenceSteps : public FileSteps {
public:
    // Makes `to` a second name of the file `from` (a hard link); 0 or an errno value.
    virtual int Link(const std::string& from, const std::string& to);
};

class PictureSequence {
public:
    // `steps`, when given, must outlive this object.
    explicit PictureSequence(SequenceSteps* steps = nullptr);
    ~PictureSequence();  // removes the temporary files unless committed
    PictureSequence(const PictureSequence&) = delete;
    PictureSequence& operator=(const PictureSequence&) = delete;

    // Reads the pattern and readies the first picture, so that a folder that refuses is
    // found before any frame is drawn; false with a one-line reason.
    bool Open(const std::string& pattern, std::string& error);
    // The name picture `number` (from 1) is written to.
    std::string NameOf(uint32_t number) const { return SequenceName(m_pattern, number); }
    // Writes the next picture and closes it; false with a one-line reason.
    bool Add(const FrameBuffer& fb, std::string& error);
    // Puts every picture in its place; false with a one-line reason, and then every picture
    // already moved is taken back: the old files are where they were, the new ones gone.
    bool Commit(std::string& error);
    // The pattern as given, quoted for a message.
    std::string Shown() const;

private:
    struct Picture {
        std::unique_ptr<ReplacingFile> file;
        int slot = -1;      // where its temporary file's name is recorded
        std::string aside;  // the old file's second name while the pictures move; empty: none
        bool moved = false;
    };
    bool Ready(std::string& error);  // the next picture's temporary file
    bool Move(size_t index, std::string& error);
    void TakeBack();
    void Discard();
    std::string Reason(size_t index, int err) const;

    SequenceSteps m_realSteps;
    SequenceSteps* m_pSteps = &m_realSteps;
    std::string m_strPattern;
    SequencePattern m_pattern;
    std::vector<Picture> m_pictures;  // the last one is open while it waits for its frame
    size_t m_nWritten = 0;
};

}  // namespace vt::render_tool
