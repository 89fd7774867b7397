// A file that replaces another one whole or not at all. The new bytes go to a fresh temporary
// file beside the target, which takes the target's place (rename) only when every byte was
// written, flushed and closed without error. Until then, and after any failure, the target is
// exactly as it was; an uncommitted temporary file is removed.
//
// What the replacement keeps of the old file:
//  - its permissions (a new file gets those any new file of the user gets);
//  - a refusal where it may not be written: an existing target that an open for writing would
//    refuse (a settings file the user made read-only) is left alone;
//  - its links: through a symbolic link the file the link names is replaced, not the link, and
//    a link that names no file yet (dangling) gets that file made, so the link stays a link.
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
    // Opens the temporary file beside the target; Stream() is nullptr when that fails or the
    // target may not be written (Error() then says why).
    explicit ReplacingFile(std::string target);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    bool IsOpen() const { return m_pFile != nullptr; }
    std::FILE* Stream() const { return m_pFile; }
    // The temporary file's name while it exists (empty otherwise).
    const std::string& TempPath() const { return m_strTempPath; }
    // The name that is replaced: the target given, with its symbolic links followed.
    const std::string& Target() const { return m_strTarget; }
    // The errno value of the first failure (0 while none happened). A stream error that left
    // no errno behind counts as EIO.
    int Error() const { return m_nError; }

    // Flushes, closes and puts the temporary file in the target's place. False on any failure
    // (including an earlier write error on the stream): the target is then untouched and the
    // temporary file gone. A second Commit returns false.
    bool Commit();

    // The name a write to `path` ends at: while the name is a symbolic link, the name it holds
    // (relative to the link's folder), also when no file of that name exists. `path` itself
    // when it is no link. `error` is ELOOP for a circle of links, else 0.
    static std::string FollowLinks(const std::string& path, int& error);

private:
    void Fail(int error);
    void Discard();

    std::string m_strTarget;
    std::string m_strTempPath;
    std::FILE* m_pFile = nullptr;
    int m_nError = 0;
};

}  // namespace vt
