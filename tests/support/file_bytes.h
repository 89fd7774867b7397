// Whole files as bytes, and the settings record's file image as a test writes it down by hand:
// the bytes a test compares with, not bytes made by the code under test.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <vector>

namespace vt::test {

using Bytes = std::vector<uint8_t>;

// The file's bytes; none when it cannot be read.
inline Bytes ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Makes or truncates the file to hold exactly `bytes`.
inline void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// DEFAULT_SETTINGS (1, 87, 9, 1, 1, 26, 19, 14, 32) as the settings file holds it: nine
// little-endian 32-bit integers.
inline const Bytes DEFAULT_SETTINGS_FILE = {
    0x01, 0x00, 0x00, 0x00, 0x57, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00,
    0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x1A, 0x00, 0x00, 0x00,
    0x13, 0x00, 0x00, 0x00, 0x0E, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00,
};

// Fields as the settings file holds them: each a little-endian 32-bit integer.
inline Bytes FileImage(std::initializer_list<int32_t> fields) {
    Bytes bytes;
    for (int32_t f : fields)
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(f) >> (8 * i)));
    return bytes;
}

}  // namespace vt::test
