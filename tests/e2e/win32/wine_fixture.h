// The end-to-end fixture for the Windows program: the common one (a private Xvfb, a private
// home, xdotool, the screen read back) plus a Wine prefix of the test's own, a copy of the
// build tree's template (scripts/wine-prefix.sh), with a persistent wineserver on that
// server. Velvet Tide.scr then runs as a Windows user would start it; its Windows directory
// is the prefix's drive_c/windows, its settings folder that user's %APPDATA%\Velvet Tide.
//
// A test that needs folders an ordinary user may not write (root writes any folder) runs Wine
// as one: when the test runs as root, Wine, its server and every program run as uid 65534
// (setpriv), in a prefix and a home that uid owns, from copies of the programs there, so that
// a build inside a folder only root can enter serves as well.
#pragma once

#include "e2e_fixture.h"

#include <sys/types.h>

#include <filesystem>

namespace vt::e2e {

enum class WineUser {
    Test,      // Wine runs as the test does
    Ordinary,  // Wine runs as an ordinary user: the test's own when that is not root
};

class WineDesktopTest : public DesktopTest {
protected:
    void TearDown() override;

    // A private X server with the wallpaper, and the prefix that goes with it (a live Wine
    // session keeps the screen it started on). Records a fatal failure when either fails.
    void StartWine(int width, int height, int depth, WineUser user = WineUser::Test);
    // Velvet Tide.scr, or another Windows program file, under Wine with these arguments.
    Process StartScr(const std::vector<std::string>& arguments);
    Process StartWineProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments);
    // "/s" is Velvet Tide.scr's, under Wine (for StartSaver and ExpectRunEndsBy).
    Process StartFullScreen() override { return StartScr({"/s"}); }
    // vt-wine-poke under Wine: "terminate" or "crash" the process owning the window titled
    // `caption`; its exit code (0: that process has ended).
    int Poke(const std::string& action, const std::string& caption);

    std::filesystem::path Prefix() { return Home().Root() / "prefix"; }
    std::filesystem::path WindowsDir() { return Prefix() / "drive_c" / "windows"; }
    std::filesystem::path SystemDir() { return WindowsDir() / "system32"; }
    // The older place of the settings, still read where the user has none of their own.
    std::filesystem::path WindowsSettingsFile() { return WindowsDir() / "tide2.ini"; }
    // %APPDATA% of the user Wine runs as, and the settings file in its "Velvet Tide" folder.
    std::filesystem::path AppDataDir();
    std::filesystem::path UserSettingsFile() { return AppDataDir() / "Velvet Tide" / "tide2.ini"; }
    // Makes folders in the home (with the ones above them), and writes a file there, that the
    // user Wine runs as owns.
    void MakeUserFolders(const std::filesystem::path& dir);
    void WriteUserFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

    // Waits for moving plasma on a screen `width` pixels wide: two pictures in a row of that
    // width that differ (the wallpaper stands still). True once seen.
    bool WaitForMovingPlasma(int width);

    // The processes of Velvet Tide.scr running in this test's prefix (the saver, its watcher).
    std::vector<pid_t> ScrProcesses();

    static std::filesystem::path ScrPath();
    static std::filesystem::path SetupPath();  // the same program as VelvetTideSetup.exe
    static std::filesystem::path PokePath();

private:
    std::vector<std::pair<std::string, std::string>> WineEnvironment();
    std::vector<std::string> AsWineUser(std::vector<std::string> argv) const;
    void PrepareForOrdinaryUser();
    std::filesystem::path Program(const std::filesystem::path& built);
    bool m_bServerStarted = false;
    bool m_bOrdinary = false;   // Wine runs as an ordinary user
    bool m_bSwitchUser = false; // ... who is not the test's own
    uid_t m_nUid = 0;
    gid_t m_nGid = 0;
    std::string m_strUser;
};

}  // namespace vt::e2e
