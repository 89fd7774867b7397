// The settings file "tide2.ini": the record's 36 bytes, read over the defaults and written
// through a ReplacingFile, so that a failing disk can never cost the user the settings already
// saved (a plain "wb" open would empty the old file before a single new byte is written).
#include "settings/settings_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include <sys/stat.h>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include "platform/win_types.h"

namespace vt {

std::string SettingsFilePath(const std::string& folder) {
    return folder.empty() ? std::string() : folder + PATH_SEPARATOR + SETTINGS_FILE_NAME;
}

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

// What ReadLeadingBytes says of a name that is there but no regular file.
constexpr int NOT_A_FILE = -1;

// Up to SETTINGS_FILE_SIZE bytes from the start of a regular file. 0, an errno value or
// NOT_A_FILE; `n` is the number of bytes read even when the read fails half-way.
int ReadLeadingBytes(const std::string& path, uint8_t* bytes, size_t& n) {
    n = 0;
#ifdef _WIN32
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return errno ? errno : ENOENT;
    struct _stat64 st;
    if (_fstat64(_fileno(f), &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) {
        std::fclose(f);
        return NOT_A_FILE;
    }
    // Byte-sized items: a short file still delivers every byte it has.
    n = std::fread(bytes, 1, SETTINGS_FILE_SIZE, f);
    const int error = std::ferror(f) ? EIO : 0;
    std::fclose(f);
    return error;
#else
    // Not even opened unless it is a regular file: opening a pipe waits for a writer, and a
    // device may do something on open. The descriptor is checked again, and opened so that
    // it cannot wait, in case the name was swapped between the two looks.
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return NOT_A_FILE;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = 0;
    if (fstat(fd, &st) != 0) {
        error = errno;
    } else if (!S_ISREG(st.st_mode)) {
        error = NOT_A_FILE;
    }
    while (error == 0 && n < SETTINGS_FILE_SIZE) {
        const ssize_t got = read(fd, bytes + n, SETTINGS_FILE_SIZE - n);
        if (got == 0) break;
        if (got > 0) {
            n += static_cast<size_t>(got);
        } else if (errno != EINTR) {
            error = errno;
        }
    }
    close(fd);
    return error;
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

bool TryReadSettingsFile(const std::string& path, SaverSettings& out, std::string* reason) {
    out = DEFAULT_SETTINGS;
    uint8_t bytes[SETTINGS_FILE_SIZE];
    size_t n = 0;
    const int error = ReadLeadingBytes(path, bytes, n);
    if (error == NOT_A_FILE) {
        if (reason) *reason = "not a regular file";
        return false;
    }
    // A read that fails half-way still delivers the bytes it got, as fread would have.
    out = DecodeSettingsOver(DEFAULT_SETTINGS, bytes, n);
    if (error != 0 && reason) *reason = std::strerror(error);
    return error == 0;
}

SaverSettings ReadSettingsFile(const std::string& path) {
    SaverSettings s;
    TryReadSettingsFile(path, s);  // a missing or unreadable file simply means the defaults
    return s;
}

// A link to a device is written into the device, as the "wb" open of the file's format
// would; a rename there would put a 36-byte file where /dev/null was.
SettingsFileWriter::SettingsFileWriter(std::string path)
    : m_file(std::move(path), ReplaceRules{.replaceLink = false, .writeDevicesInPlace = true}) {}

bool SettingsFileWriter::IsOpen() const { return m_file.IsOpen(); }

bool SettingsFileWriter::Commit(const SaverSettings& s) {
    if (!m_file.IsOpen()) return false;
    const auto bytes = EncodeSettings(s);
    m_file.Write(bytes.data(), bytes.size());  // a short write fails Commit
    return m_file.Commit();
}

bool WriteSettingsFile(const std::string& path, const SaverSettings& s) {
    SettingsFileWriter writer(path);
    return writer.IsOpen() && writer.Commit(s);
}

}  // namespace vt
