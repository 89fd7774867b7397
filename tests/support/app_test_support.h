// What the dialog, installer and start-up tests share: a simulated desktop whose Windows and
// system directories are fresh temporary folders, and the file and message helpers with it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sim/sim_desktop.h"
#include "settings/saver_settings.h"
#include "support/file_bytes.h"
#include "support/message_texts.h"
#include "support/temp_dir.h"
#include "ui/config_dialog.h"

namespace vt::test {

namespace fs = std::filesystem;

// The file names in a folder, sorted: for "nothing else was left behind".
inline std::vector<std::string> Listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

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

    TempDir m_root{"vt-app"};
    SimDesktop sim;
};

}  // namespace vt::test
