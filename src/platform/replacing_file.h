// A file that replaces another one whole or not at all. The new bytes go to a fresh temporary
// file beside the target, which takes the target's place (rename) only when every byte was
// written, flushed and closed without error. Until then, and after any failure, the target is
// exactly as it was; an uncommitted temporary file is removed. An existing target keeps its
// permissions, one that may not be written is refused (as an open for writing would refuse
// it), and through a symbolic link the file it names is replaced, not the link.
//
// Both files the program writes need this: a plain "wb" open empties the old file before the
// first new byte is written, so a full disk or a failing read would leave the user with an
// empty settings file or a truncated installed saver.
#pragma once

#include <cstdio>
#include <string>

namespace vt {

class ReplacingFile {
public:
    // Opens the temporary file beside `target`; Stream() is nullptr when that fails or the
    // target may not be written.
    explicit ReplacingFile(std::string target);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    bool IsOpen() const { return m_pFile != nullptr; }
    std::FILE* Stream() const { return m_pFile; }
    // The temporary file's name while it exists (empty otherwise).
    const std::string& TempPath() const { return m_strTempPath; }

    // Flushes, closes and puts the temporary file in the target's place. False on any failure
    // (including an earlier write error on the stream): the target is then untouched and the
    // temporary file gone. A second Commit returns false.
    bool Commit();

private:
    void Discard();

    std::string m_strTarget;
    std::string m_strTempPath;
    std::FILE* m_pFile = nullptr;
};

}  // namespace vt
