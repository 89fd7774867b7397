// A file that replaces another one whole or not at all. The new bytes go to a fresh temporary
// file beside the target, which takes the target's place (rename) only when every byte was
// written, flushed to the disk and closed without error; the folder is flushed after the
// rename, so that a power cut right after a save leaves the old file or the new one, never an
// empty one. Until then, and after any failure, the target is exactly as it was; an
// uncommitted temporary file is removed.
//
// What the replacement keeps of the old file:
//  - its permissions (a new file gets those any new file of the user gets), and its owner and
//    group where the process may give them (root saving a user's file leaves it the user's);
//  - a refusal where it may not be written: an existing target that an open for writing would
//    refuse (a settings file the user made read-only) is left alone;
//  - its links: through a symbolic link the file the link names is replaced, not the link, and
//    a link that names no file yet (dangling) gets that file made, so the link stays a link
//    (unless the rules say the link itself is to be replaced).
// Only a regular file is ever replaced: a folder is refused, and so is a device or a pipe,
// unless the rules say to write those in place.
//
// Both files the program writes need this: a plain "wb" open empties the old file before the
// first new byte is written, so a full disk or a failing read would leave the user with an
// empty settings file or a truncated installed saver.
#pragma once

#include <cstdio>
#include <string>

namespace vt {

// What a replacement makes of a name that is not simply a regular file or no file yet.
struct ReplaceRules {
    // A symbolic link at the name: false, the file it names is replaced (and a dangling one's
    // made); true, the link itself gives way to the new file and what it named is not touched.
    bool replaceLink = false;
    // A device or a pipe: false, refused (ENOTSUP); true, opened as it is (without waiting)
    // and written in place, a pipe with no reader counting as a file that cannot be opened
    // (ENXIO).
    bool writeDevicesInPlace = false;
};

// The steps of a replacement that reach the disk, one call each and each answering 0 or an
// errno value, so that a test can watch their order or make one fail. The base class makes
// the real calls.
class FileSteps {
public:
    virtual ~FileSteps() = default;
    // The stream's bytes, already flushed out of the stream, down to the disk (fsync).
    virtual int SyncFile(std::FILE* file);
    // One rename of `from` to `to`.
    virtual int Rename(const std::string& from, const std::string& to);
    // The entries of the folder that holds `file` down to the disk, so that a rename in it
    // survives a power cut; 0 where the system has no such call.
    virtual int SyncFolderOf(const std::string& file);
};

class ReplacingFile {
public:
    // Opens the temporary file beside the target (or the device in place); Stream() is
    // nullptr when that fails or the target may not be written (Error() then says why).
    // `steps`, when given, must outlive this object.
    explicit ReplacingFile(std::string target, ReplaceRules rules = {}, FileSteps* steps = nullptr);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    bool IsOpen() const { return m_pFile != nullptr; }
    std::FILE* Stream() const { return m_pFile; }
    // The temporary file's name while it exists (empty otherwise, also for a device written
    // in place).
    const std::string& TempPath() const { return m_strTempPath; }
    // The name that is replaced: the target given, with its symbolic links followed unless
    // the link itself is to be replaced.
    const std::string& Target() const { return m_strTarget; }
    // True when a device or pipe is written in place: there is no temporary file then.
    bool InPlace() const { return m_bInPlace; }
    // The errno value of the first failure (0 while none happened). A stream error that left
    // no errno behind counts as EIO.
    int Error() const { return m_nError; }
    // Writes `size` bytes to the stream; false on a short write, whose reason (a full disk:
    // ENOSPC) the commit then reports, where the stream itself keeps only its error flag.
    bool Write(const void* data, size_t size);

    // Flushes, syncs, closes and puts the temporary file in the target's place, then syncs
    // the folder. False on any failure before the new file took the old one's place
    // (including an earlier write error on the stream): the target is then untouched and the
    // temporary file gone. A second Commit returns false.
    bool Commit();
    // The steps of Commit before the move: flushed, synced and closed, the temporary file
    // kept. For replacements that take their places together later (a sequence of pictures):
    // one that waits holds no descriptor. False, with the temporary file gone, on the same
    // failures as Commit; a Commit afterwards only moves the file and syncs the folder.
    bool Finish();

    // The name a write to `path` ends at: while the name is a symbolic link, the name it holds
    // (relative to the link's folder), also when no file of that name exists. `path` itself
    // when it is no link. `error` is ELOOP for a circle of links, else 0.
    static std::string FollowLinks(const std::string& path, int& error);

private:
    // Per system (replacing_file_posix.cpp, replacing_file_win32.cpp): looks at the target and
    // opens the temporary file or the device; puts the temporary file in the target's place.
    void Open(const std::string& given, const ReplaceRules& rules);
    int MoveOver();
    // A name beside `target` that no other writer (of this or another process) is likely to
    // pick; the exclusive open turns a collision into another try instead of a shared file.
    static std::string TempNameFor(const std::string& target, unsigned attempt);
    static constexpr unsigned NAME_ATTEMPTS = 16;

    void Fail(int error);
    void Discard();

    FileSteps m_realSteps;
    FileSteps* m_pSteps = &m_realSteps;
    std::string m_strTarget;
    std::string m_strTempPath;
    std::FILE* m_pFile = nullptr;
    bool m_bFinished = false;  // closed by Finish, the move still to come
    bool m_bInPlace = false;
    int m_nError = 0;
    int m_nWriteError = 0;  // the errno of the first short Write
};

}  // namespace vt
