// The settings file "tide2.ini": the record's 36 bytes, read over the defaults and written
// through a ReplacingFile, so that a failing disk can never cost the user the settings already
// saved (a plain "wb" open would empty the old file before a single new byte is written).
#include "settings/settings_file.h"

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

SettingsFileWriter::SettingsFileWriter(std::string path) : m_file(std::move(path)) {}

bool SettingsFileWriter::IsOpen() const { return m_file.IsOpen(); }

bool SettingsFileWriter::Commit(const SaverSettings& s) {
    if (!m_file.IsOpen()) return false;
    const auto bytes = EncodeSettings(s);
    std::fwrite(bytes.data(), 1, bytes.size(), m_file.Stream());  // a short write fails Commit
    return m_file.Commit();
}

bool WriteSettingsFile(const std::string& path, const SaverSettings& s) {
    SettingsFileWriter writer(path);
    return writer.IsOpen() && writer.Commit(s);
}

}  // namespace vt
