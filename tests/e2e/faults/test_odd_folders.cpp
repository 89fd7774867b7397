// Settings and installed copy where the program's folders cannot be had: the settings file is
// a FIFO; XDG_CONFIG_HOME is a file, or so long that the folder does not fit; XDG_DATA_HOME
// is a file. The saver never blocks and draws with the defaults, and nothing is read or
// written outside the user's own folders: a failed folder is a failed directory call, never
// the file name at the root of the file system.
#include "fault_fixture.h"

#include <sys/stat.h>

#include <csignal>
#include <filesystem>

namespace vt::e2e {
namespace {

namespace fs = std::filesystem;

// Files of ours at the root of the file system: none may appear there.
std::vector<std::string> OursAtTheRoot() {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator("/")) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("tide2.ini") || name.starts_with("Velvet Tide.scr")) found.push_back(name);
    }
    return found;
}

enum class End { PointerMove, Sigterm };

class FifoSettings : public FaultTest, public ::testing::WithParamInterface<End> {};

// A FIFO is no settings file: the saver does not wait for a writer, it draws with the defaults
// (which keep the desktop's size) and ends as it always does.
TEST_P(FifoSettings, DrawsWithTheDefaultsAndEnds) {
    ASSERT_NO_FATAL_FAILURE(StartDesktop(24));
    fs::remove(Home().SettingsFile());
    ASSERT_EQ(mkfifo(Home().SettingsFile().c_str(), 0600), 0);
    Process saver = StartProgram({"/s"});
    ASSERT_TRUE(saver.Started());
    EXPECT_TRUE(WaitForPicture([&](const ScreenPicture& p) { return ShareDiffering(p, m_desktop) >= 0.95; }))
        << "no plasma: the saver waits on the FIFO";
    if (GetParam() == End::PointerMove) {
        ASSERT_NO_FATAL_FAILURE(MovePointerBy(1, 0));
    } else {
        saver.Signal(SIGTERM);
    }
    EXPECT_EQ(ExpectExit(saver, "the end of the run"), 0);
    EXPECT_TRUE(WaitForPicture([&](const ScreenPicture& p) { return p == m_desktop; }, kRestoreTimeout))
        << "the desktop's picture did not come back";
}

INSTANTIATE_TEST_SUITE_P(Fault, FifoSettings, ::testing::Values(End::PointerMove, End::Sigterm),
                         [](const auto& info) { return info.param == End::PointerMove ? "PointerMove" : "Sigterm"; });

enum class Odd { ConfigIsAFile, ConfigTooLong };

class NoSettingsFolder : public FaultTest, public ::testing::WithParamInterface<Odd> {
protected:
    void PointConfigSomewhereOdd() {
        fs::path odd;
        if (GetParam() == Odd::ConfigIsAFile) {
            odd = Home().Root() / "config-file";
            WriteFile(odd, {1, 2, 3});
        } else {
            // Deep enough that the program's folder does not fit in the room it asks for.
            odd = Home().Root();
            for (int level = 0; level < 5; ++level) odd /= std::string(60, static_cast<char>('a' + level));
        }
        SetProgramVariable("XDG_CONFIG_HOME", odd.string());
    }
};

// The saver runs with the defaults and ends as always.
TEST_P(NoSettingsFolder, SaverUsesDefaults) {
    ASSERT_NO_FATAL_FAILURE(StartDesktop(24));
    PointConfigSomewhereOdd();
    const auto before = OursAtTheRoot();
    Process saver = StartProgram({"/s"});
    ASSERT_TRUE(saver.Started());
    // The defaults keep the desktop's size: plasma over the whole 1024x768 screen.
    EXPECT_TRUE(WaitForPicture([&](const ScreenPicture& p) { return ShareDiffering(p, m_desktop) >= 0.95; }))
        << "no plasma at the desktop's size";
    ASSERT_NO_FATAL_FAILURE(MovePointerBy(1, 0));
    EXPECT_EQ(ExpectExit(saver, "a pointer move"), 0);
    EXPECT_EQ(ScreenSize(), kDesktopSize);
    EXPECT_EQ(OursAtTheRoot(), before);
}

// OK saves nothing anywhere: not at the root of the file system, no temporary file there.
TEST_P(NoSettingsFolder, OkSavesNothingAnywhere) {
    ASSERT_NO_FATAL_FAILURE(StartServer(640, 480, 24));
    PointConfigSomewhereOdd();
    const auto before = OursAtTheRoot();
    Process program = StartProgram({});
    const Window dialog = WaitForNamedWindow(kDialogCaption);
    ASSERT_NE(dialog, None);
    ASSERT_NO_FATAL_FAILURE(PressKeys(dialog, {"Return"}));
    EXPECT_EQ(ExpectExit(program, "Enter (OK)"), 0);
    EXPECT_EQ(OursAtTheRoot(), before) << "OK wrote at the root of the file system";
}

INSTANTIATE_TEST_SUITE_P(Fault, NoSettingsFolder, ::testing::Values(Odd::ConfigIsAFile, Odd::ConfigTooLong),
                         [](const auto& info) {
                             return info.param == Odd::ConfigIsAFile ? "ConfigIsAFile" : "ConfigTooLong";
                         });

// XDG_DATA_HOME a file: the installer has nowhere to install to and says so.
TEST_F(FaultTest, InstallerWithoutDataFolderInstallsNothing) {
    ASSERT_NO_FATAL_FAILURE(StartServer(640, 480, 24));
    const fs::path dataFile = Home().Root() / "data-file";
    WriteFile(dataFile, {1, 2, 3});
    SetProgramVariable("XDG_DATA_HOME", dataFile.string());
    const fs::path setup = Home().Root() / "Downloads" / "setup.exe";
    fs::create_directories(setup.parent_path());
    fs::copy_file(ProgramPath(), setup);
    const auto before = OursAtTheRoot();

    Process program = StartProgramFile(setup.string(), {});
    const Window agreement = WaitForNamedWindow("Installing Velvet Tide");
    ASSERT_NE(agreement, None);
    ASSERT_NO_FATAL_FAILURE(PressKeys(agreement, {"Return"}));  // Accept
    const Window error = WaitForNamedWindow(kErrorCaption);
    ASSERT_NE(error, None) << "no error box";
    ASSERT_NO_FATAL_FAILURE(PressKeys(error, {"Return"}));
    EXPECT_EQ(ExpectExit(program, "the installer"), 0);
    EXPECT_EQ(OursAtTheRoot(), before) << "the installer wrote at the root of the file system";
}

}  // namespace
}  // namespace vt::e2e
