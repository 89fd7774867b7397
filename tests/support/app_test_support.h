// What the dialog, installer and start-up tests share: a simulated desktop whose Windows and
// system directories are fresh temporary folders, and small file helpers.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/sim/sim_desktop.h"
#include "ui/config_dialog.h"
#include "settings/saver_settings.h"

namespace vt::test {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

inline Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The nine fields as the file holds them: little-endian 32-bit integers.
inline Bytes FileImage(std::initializer_list<int32_t> fields) {
    Bytes bytes;
    for (int32_t f : fields)
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(f) >> (8 * i)));
    return bytes;
}

// The file names in a folder, sorted: for "nothing else was left behind".
inline std::vector<std::string> Listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A folder of its own for each test, removed afterwards.
class TempDir {
public:
    TempDir() {
        std::random_device seed;
        m_path = fs::temp_directory_path() / ("vt-app-" + std::to_string(seed()) + "-" + std::to_string(seed()));
        fs::create_directories(m_path);
    }
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

// A desktop with a Windows directory (settings) and a system directory (installed saver).
class DesktopTest : public ::testing::Test {
public:
    DesktopTest() {
        fs::create_directories(WindowsDir());
        fs::create_directories(SystemDir());
        sim.SetWindowsDirectory(WindowsDir().string());
        sim.SetSystemDirectory(SystemDir().string());
        g_bSaverStarted = 0;  // one start-up per test, as one process would have
    }

    fs::path WindowsDir() const { return m_root.Path() / "windows"; }
    fs::path SystemDir() const { return m_root.Path() / "system"; }
    fs::path SettingsFile() const { return WindowsDir() / "tide2.ini"; }
    fs::path InstalledFile() const { return SystemDir() / "Velvet Tide.scr"; }

    // Message box texts in the order they were shown.
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const auto& box : sim.MessageBoxes()) texts.push_back(box.text);
        return texts;
    }

    TempDir m_root;
    SimDesktop sim;
};

}  // namespace vt::test
