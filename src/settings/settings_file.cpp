// The settings file "tide2.ini": the record's 36 bytes, read over the defaults and written so
// that a failing disk can never cost the user the settings already saved.
//
// A plain "wb" open empties the old file before a single new byte is written; a full disk or a
// failed write then leaves an empty or truncated file and the user's settings are gone. So the
// new image goes to a temporary file next to the old one, and only a complete, flushed and
// closed temporary file takes the old one's place.
#include "settings/settings_file.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

namespace vt {

namespace {

constexpr int RECORD_FIELDS = 9;
static_assert(RECORD_FIELDS * 4 == SETTINGS_FILE_SIZE);

// The record's fields in file order. The struct has no padding (its size is asserted to be 36),
// but going field by field keeps the byte order independent of the machine's.
std::array<int32_t, RECORD_FIELDS> FieldsOf(const SaverSettings& s) {
    return {s.bumpDensity, s.movementSpeed, s.waves[0],  s.waves[1], s.waves[2],
            s.speeds[0],   s.speeds[1],     s.speeds[2], s.flags};
}

SaverSettings RecordOf(const std::array<int32_t, RECORD_FIELDS>& v) {
    return {v[0], v[1], {v[2], v[3], v[4]}, {v[5], v[6], v[7]}, v[8]};
}

void PutLittleEndian(uint8_t* out, int32_t value) {
    const uint32_t u = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(u >> (8 * i));
}

int32_t GetLittleEndian(const uint8_t* in) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= uint32_t{in[i]} << (8 * i);
    return static_cast<int32_t>(u);  // two's complement, as the file stores it
}

// A name next to `path` that no other writer (of this or another process) is likely to pick;
// the exclusive open below turns a collision into another try instead of a shared file.
std::string TempNameFor(const std::string& path, unsigned attempt) {
    static std::atomic<unsigned> counter{0};
    const auto ticks = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    const auto local = reinterpret_cast<std::uintptr_t>(&attempt);  // differs between processes with ASLR
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".tmp-%llx-%x-%x",
                  static_cast<unsigned long long>(ticks ^ local), counter++, attempt);
    return path + suffix;
}

bool FileExists(const std::string& path) {
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
        return true;
    }
    return false;
}

// Opens a new temporary file for writing without ever opening one that exists already.
std::FILE* OpenFreshFile(const std::string& path, std::string& tempPath) {
    constexpr unsigned ATTEMPTS = 16;
    for (unsigned attempt = 0; attempt < ATTEMPTS; ++attempt) {
        std::string name = TempNameFor(path, attempt);
#ifdef _WIN32
        // The old msvcrt.dll knows no "x" mode; a check first is good enough for a file that
        // only this user's dialog writes.
        if (FileExists(name)) continue;
        std::FILE* f = std::fopen(name.c_str(), "wb");
#else
        std::FILE* f = std::fopen(name.c_str(), "wbx");
#endif
        if (f != nullptr) {
            tempPath = std::move(name);
            return f;
        }
        if (!FileExists(name)) return nullptr;  // the directory refuses us: trying again won't help
    }
    return nullptr;
}

// Puts the finished temporary file in the target's place.
bool ReplaceWith(const std::string& tempPath, const std::string& path) {
#ifdef _WIN32
    // Windows' rename refuses an existing target. Move the old file aside first, so that a
    // failing second rename can put it back instead of leaving no settings at all.
    if (std::rename(tempPath.c_str(), path.c_str()) == 0) return true;
    const std::string aside = tempPath + ".old";
    if (std::rename(path.c_str(), aside.c_str()) != 0) return false;
    if (std::rename(tempPath.c_str(), path.c_str()) != 0) {
        std::rename(aside.c_str(), path.c_str());
        return false;
    }
    std::remove(aside.c_str());
    return true;
#else
    // POSIX rename replaces the target atomically: a reader sees the old file or the new one.
    return std::rename(tempPath.c_str(), path.c_str()) == 0;
#endif
}

}  // namespace

std::array<uint8_t, 36> EncodeSettings(const SaverSettings& s) {
    std::array<uint8_t, 36> bytes{};
    const auto fields = FieldsOf(s);
    for (int i = 0; i < RECORD_FIELDS; ++i) PutLittleEndian(&bytes[4 * i], fields[i]);
    return bytes;
}

SaverSettings DecodeSettingsOver(const SaverSettings& base, const uint8_t* bytes, size_t n) {
    std::array<uint8_t, 36> image = EncodeSettings(base);
    const size_t used = n < SETTINGS_FILE_SIZE ? n : SETTINGS_FILE_SIZE;
    if (used > 0) std::memcpy(image.data(), bytes, used);
    std::array<int32_t, RECORD_FIELDS> fields{};
    for (int i = 0; i < RECORD_FIELDS; ++i) fields[i] = GetLittleEndian(&image[4 * i]);
    return RecordOf(fields);
}

bool TryReadSettingsFile(const std::string& path, SaverSettings& out) {
    out = DEFAULT_SETTINGS;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    // Byte-sized items: a short file still delivers every byte it has.
    uint8_t bytes[SETTINGS_FILE_SIZE];
    const size_t n = std::fread(bytes, 1, sizeof bytes, f);
    const bool readFailed = std::ferror(f) != 0;  // e.g. the path names a directory
    std::fclose(f);
    out = DecodeSettingsOver(DEFAULT_SETTINGS, bytes, n);
    return !readFailed;
}

SaverSettings ReadSettingsFile(const std::string& path) {
    SaverSettings s;
    TryReadSettingsFile(path, s);  // a missing or unreadable file simply means the defaults
    return s;
}

SettingsFileWriter::SettingsFileWriter(std::string path) : m_strPath(std::move(path)) {
    m_pFile = OpenFreshFile(m_strPath, m_strTempPath);
}

SettingsFileWriter::~SettingsFileWriter() {
    Discard();
}

bool SettingsFileWriter::IsOpen() const {
    return m_pFile != nullptr;
}

bool SettingsFileWriter::Commit(const SaverSettings& s) {
    if (m_pFile == nullptr) return false;
    const auto bytes = EncodeSettings(s);
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), m_pFile) == bytes.size();
    ok = std::fflush(m_pFile) == 0 && ok;
    ok = std::fclose(m_pFile) == 0 && ok;  // a full disk may only show up here
    m_pFile = nullptr;
    if (ok) ok = ReplaceWith(m_strTempPath, m_strPath);
    if (ok) {
        m_strTempPath.clear();
    } else {
        Discard();
    }
    return ok;
}

// Drops an unfinished temporary file; the old settings file was never touched.
void SettingsFileWriter::Discard() {
    if (m_pFile != nullptr) {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
    if (!m_strTempPath.empty()) {
        std::remove(m_strTempPath.c_str());
        m_strTempPath.clear();
    }
}

bool WriteSettingsFile(const std::string& path, const SaverSettings& s) {
    SettingsFileWriter writer(path);
    return writer.IsOpen() && writer.Commit(s);
}

}  // namespace vt
