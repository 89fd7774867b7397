// The end-to-end fixture for the Windows program: the common one (a private Xvfb, a private
// home, xdotool, the screen read back) plus a Wine prefix of the test's own, a copy of the
// build tree's template (scripts/wine-prefix.sh), with a persistent wineserver on that
// server. Velvet Tide.scr then runs as a Windows user would start it; its Windows directory
// is the prefix's drive_c/windows.
#pragma once

#include "e2e_fixture.h"

#include <filesystem>

namespace vt::e2e {

class WineDesktopTest : public DesktopTest {
protected:
    void TearDown() override;

    // A private X server with the wallpaper, and the prefix that goes with it (a live Wine
    // session keeps the screen it started on). Records a fatal failure when either fails.
    void StartWine(int width, int height, int depth);
    // Velvet Tide.scr, or another Windows program file, under Wine with these arguments.
    Process StartScr(const std::vector<std::string>& arguments);
    Process StartWineProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments);
    // "/s" is Velvet Tide.scr's, under Wine (for StartSaver and ExpectRunEndsBy).
    Process StartFullScreen() override { return StartScr({"/s"}); }

    std::filesystem::path Prefix() { return Home().Root() / "prefix"; }
    std::filesystem::path WindowsDir() { return Prefix() / "drive_c" / "windows"; }
    std::filesystem::path SystemDir() { return WindowsDir() / "system32"; }
    std::filesystem::path SettingsFile() { return WindowsDir() / "tide2.ini"; }

    static std::filesystem::path ScrPath();
    static std::filesystem::path SetupPath();  // the same program as VelvetTideSetup.exe

private:
    std::vector<std::pair<std::string, std::string>> WineEnvironment();
    bool m_bServerStarted = false;
};

}  // namespace vt::e2e
