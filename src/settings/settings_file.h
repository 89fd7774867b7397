// The settings file: the 36-byte image of one SaverSettings record (nine little-endian signed
// 32-bit integers, no header), how it is laid over the defaults when read, and a writer that
// never leaves a truncated or emptied file behind.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/replacing_file.h"
#include "settings/saver_settings.h"

namespace vt {

constexpr size_t SETTINGS_FILE_SIZE = 36;
// The settings file's name, in the user's settings folder (and, where an older copy left one,
// the Windows directory).
inline constexpr const char* SETTINGS_FILE_NAME = "tide2.ini";

// The settings file in `folder` (the Windows directory, without a closing separator); empty
// when there is no folder, never the bare name at the root of the file system.
std::string SettingsFilePath(const std::string& folder);

// The 36 bytes of the file: nine little-endian signed 32-bit integers, no header.
std::array<uint8_t, 36> EncodeSettings(const SaverSettings& s);

// The record after `n` leading bytes (n may be < 36; bytes past 36 are ignored) were laid over
// `base`. A field can thus end up part file, part `base`.
SaverSettings DecodeSettingsOver(const SaverSettings& base, const uint8_t* bytes, size_t n);

// Reads the file over DEFAULT_SETTINGS as the dialog does: missing/unreadable -> defaults,
// short -> leading bytes replaced, long -> first 36 used. Only a regular file is read: a
// folder, a pipe or a device at that name counts as no file, and is never opened in a way
// that could wait (a pipe with no writer would hold the saver before its first frame).
SaverSettings ReadSettingsFile(const std::string& path);

// Like ReadSettingsFile but tells whether a regular file could be opened and read without an
// I/O error (for the render tool, where a file given on the command line that cannot be read
// is an error); when not, `reason` (if given) receives one line saying why. `out` always
// receives what ReadSettingsFile would return.
bool TryReadSettingsFile(const std::string& path, SaverSettings& out, std::string* reason = nullptr);

// Writing never leaves a truncated or emptied file: the bytes go to a temporary file in the
// same directory, which replaces the old one (rename) only when all 36 bytes were written,
// flushed and closed. A writer that is destroyed without Commit removes its temporary file.
// Only a regular file is ever replaced: a device the name leads to (also through a link) is
// written in place, and a pipe without a reader counts as a file that cannot be opened.
class SettingsFileWriter {
public:
    explicit SettingsFileWriter(std::string path);  // opens the temporary file

    bool IsOpen() const;                  // false: nothing can be saved
    bool Commit(const SaverSettings& s);  // write, close, rename; false on any failure (old file intact, temp removed)

    // The temporary file's name while one is open (empty otherwise); for tests and messages.
    const std::string& TempPath() const { return m_file.TempPath(); }

private:
    ReplacingFile m_file;
};

// Opens a writer and commits `s`: true only when the file now holds exactly these 36 bytes.
bool WriteSettingsFile(const std::string& path, const SaverSettings& s);

}  // namespace vt
