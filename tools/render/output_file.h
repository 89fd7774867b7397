// An output of the render tool that is either complete or absent. A file is written through a
// ReplacingFile: it appears whole on Commit or not at all, keeps the old file's permissions and
// the links that named it, and an old file that may not be written is left alone. An existing
// target that is no regular file (a device such as /dev/null, a pipe) is written in place,
// since a rename would replace the device node itself, and a pipe that no one reads is refused
// rather than waited for. "-" is standard output. A temporary file is removed on every way
// out, a quit signal included.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/replacing_file.h"

namespace vt::render_tool {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();  // removes the temporary file unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the temporary file (or takes standard output for "-", or opens the device).
    // False with a one-line reason in `error` when the target cannot be written.
    bool Open(const std::string& path, std::string& error);
    std::FILE* Stream() const;
    // Flushes and closes, then puts the file in the target's place. False with a reason on any
    // failure; the temporary file is then gone and the target untouched.
    bool Commit(std::string& error);

    // Whether two opened outputs would write one file: the same file where it exists (however
    // it is named: links, "..", hard links, /dev/stdout for "-"), the same folder and name
    // where it is still to be made.
    bool SameFileAs(const OutputFile& other) const;
    // Whether writing `path` would write this output's file, by the same rules.
    bool WouldWrite(const std::string& path) const;

    // The path as given, quoted for a message.
    std::string Shown() const;

private:
    void NoteIdentity(int fd, const std::string& target);
    void Discard();

    std::string m_strPath;
    std::unique_ptr<ReplacingFile> m_replacing;  // a file, one still to be made, a device or pipe
    bool m_bStdout = false;
    int m_nTempSlot = -1;                        // where the temporary file's name is recorded

    bool m_bExists = false;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    std::string m_strCanonical;  // of a file still to be made: its folder resolved, and its name
};

}  // namespace vt::render_tool
