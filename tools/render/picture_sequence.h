// The numbered PNGs of --png-sequence, written as one output: every picture goes first into a
// temporary folder beside the targets, and only when the last one is written do they take
// their places (one rename each, in the same folder). A failure before that, or a quit signal,
// leaves none of them and no temporary file; each picture keeps the old file's permissions,
// is written through a symbolic link to the file the link names, and an old file that may not
// be written stops the run, as for the other outputs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/frame_buffer.h"
#include "sequence_pattern.h"

namespace vt::render_tool {

class PictureSequence {
public:
    PictureSequence() = default;
    ~PictureSequence();  // removes the temporary folder unless committed
    PictureSequence(const PictureSequence&) = delete;
    PictureSequence& operator=(const PictureSequence&) = delete;

    // Makes the temporary folder; false with a one-line reason.
    bool Open(const std::string& pattern, std::string& error);
    // The name picture `number` (from 1) is written to.
    std::string NameOf(uint32_t number) const { return SequenceName(m_pattern, number); }
    // Writes the next picture; false with a one-line reason.
    bool Add(const FrameBuffer& fb, std::string& error);
    // Puts every picture in its place; false with a reason (the pictures not yet moved are
    // then removed; a rename within one folder fails only when the folder itself is taken away).
    bool Commit(std::string& error);
    // The pattern as given, quoted for a message.
    std::string Shown() const;

private:
    std::string Member(size_t index) const;
    void Discard();

    std::string m_strPattern;
    SequencePattern m_pattern;
    std::string m_strFolder;             // the temporary folder, while it exists
    std::vector<std::string> m_targets;  // picture i's target, its links followed
    size_t m_nMoved = 0;                 // pictures already in their place
    int m_nSlot = -1;
};

}  // namespace vt::render_tool
