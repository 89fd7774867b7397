// Where Velvet Tide.scr keeps its settings under Wine, run as an ordinary user with the
// prefix's windows folder read-only, as C:\Windows is for a standard user on Windows: OK saves
// into the user's own %APPDATA%\Velvet Tide (made then) and never into the Windows directory;
// the next /c and /s start from that file; a tide2.ini an older copy left in the Windows
// directory is read while the user has none, and left as it was; where even the user's
// folder cannot be written, OK still ends with 0 and says nothing.
#include "wine_fixture.h"

#include <sys/stat.h>

namespace vt::e2e {
namespace {

namespace fs = std::filesystem;

// Tab stops from OK, in the template's order (see test_wine_dialogs.cpp): Fractal is the 12th,
// "Don't resize screen" the 15th.
constexpr int kTabsToFractal = 12, kTabsToDontResize = 15;
constexpr int32_t kFractal = 0x08;

std::vector<std::string> TabsThenSpace(int tabs) {
    std::vector<std::string> keys(tabs, "Tab");
    keys.push_back("space");
    return keys;
}

// The settings files and the temporary files of a save, in a folder.
std::vector<std::string> SettingsNamesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().starts_with("tide2")) names.push_back(entry.path().filename());
    return names;
}

void MakeReadOnly(const fs::path& dir) {
    fs::permissions(dir, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

class WineSettings : public WineDesktopTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartWine(800, 600, 24, WineUser::Ordinary));
        MakeReadOnly(WindowsDir());
    }

    // "/c", the keys, then Enter (OK, the default button); the exit code.
    int ConfigureWith(const std::vector<std::string>& keys) {
        Process program = StartScr({"/c"});
        const Window dialog = WaitForNamedWindow(kDialogCaption);
        if (dialog == None) return -1;
        std::vector<std::string> all = keys;
        all.push_back("Return");
        PressKeys(dialog, all);
        return ExpectExit(program, "OK");
    }
};

TEST_F(WineSettings, OkSavesIntoTheUsersFolderAndTheNextStartsReadIt) {
    SettingsRecord noResize = kDefaultSettings;
    noResize[8] = 0;
    // OK with the defaults: the 36 default bytes, in the user's folder alone.
    ASSERT_EQ(ConfigureWith({}), 0);
    EXPECT_EQ(ReadFile(UserSettingsFile()), SettingsBytes(kDefaultSettings));
    EXPECT_TRUE(SettingsNamesIn(WindowsDir()).empty()) << "OK wrote into the Windows directory";
    // "Don't resize screen" cleared, then a third OK with nothing touched: it keeps what the
    // second saved, which it could only have shown by reading the user's file.
    ASSERT_EQ(ConfigureWith(TabsThenSpace(kTabsToDontResize)), 0);
    EXPECT_EQ(ReadFile(UserSettingsFile()), SettingsBytes(noResize));
    ASSERT_EQ(ConfigureWith({}), 0);
    EXPECT_EQ(ReadFile(UserSettingsFile()), SettingsBytes(noResize));
    EXPECT_EQ(SettingsNamesIn(UserSettingsFile().parent_path()), std::vector<std::string>{"tide2.ini"});
    // The run starts from them too: it switches the screen, which the defaults never ask for.
    ModeHelper modes(Server().Name());
    ASSERT_TRUE(modes.Ready()) << "vt-test-add-modes did not add the modes (" << AddModesPath() << ")";
    Process saver = StartScr({"/s"});
    EXPECT_TRUE(WaitUntil([&] { return Server().RootSize() == std::make_pair(640, 480); }, kScreenTimeout))
        << "/s did not run from the user's settings";
    // Moving plasma on the smaller screen first, so the run has taken the pointer's place.
    EXPECT_TRUE(WaitForMovingPlasma(640)) << "no moving plasma on the 640x480 screen";
    ASSERT_NO_FATAL_FAILURE(MovePointerBy(1, 0));
    EXPECT_EQ(ExpectExit(saver, "a pointer move"), 0);
    EXPECT_TRUE(WaitUntil([&] { return Server().RootSize() == std::make_pair(800, 600); }, kScreenTimeout));
    EXPECT_TRUE(SettingsNamesIn(WindowsDir()).empty());
}

// The settings an older copy saved in the Windows directory: shown while the user has none;
// OK then saves the user's new choice (Fractal on) into the user's folder, and the older file
// stays exactly as it was.
TEST_F(WineSettings, OlderFileInTheWindowsDirIsReadAndLeftAlone) {
    const SettingsRecord older{7, 155, 13, 2, 20, 51, 60, 77, 0x20};
    fs::permissions(WindowsDir(), fs::perms::owner_write, fs::perm_options::add);
    WriteFile(WindowsSettingsFile(), SettingsBytes(older));
    MakeReadOnly(WindowsDir());
    struct stat before {};
    ASSERT_EQ(stat(WindowsSettingsFile().c_str(), &before), 0);
    ASSERT_EQ(ConfigureWith(TabsThenSpace(kTabsToFractal)), 0);
    SettingsRecord chosen = older;
    chosen[8] |= kFractal;
    EXPECT_EQ(ReadFile(UserSettingsFile()), SettingsBytes(chosen));
    EXPECT_EQ(ReadFile(WindowsSettingsFile()), SettingsBytes(older));
    struct stat after {};
    ASSERT_EQ(stat(WindowsSettingsFile().c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(SettingsNamesIn(WindowsDir()), std::vector<std::string>{"tide2.ini"});
}

// Neither the Windows directory nor the user's application data can be written: OK still ends
// the dialog with 0 at once, no message box holds it, and nothing is written anywhere.
TEST_F(WineSettings, NowhereToSaveEndsQuietly) {
    ASSERT_NO_FATAL_FAILURE(MakeUserFolders(AppDataDir()));
    MakeReadOnly(AppDataDir());
    ASSERT_EQ(ConfigureWith(TabsThenSpace(kTabsToFractal)), 0);
    EXPECT_FALSE(fs::exists(UserSettingsFile().parent_path()));
    EXPECT_TRUE(SettingsNamesIn(WindowsDir()).empty());
}

}  // namespace
}  // namespace vt::e2e
