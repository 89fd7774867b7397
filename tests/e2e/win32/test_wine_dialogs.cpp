// The configuration dialog and the installer of Velvet Tide.scr under Wine, driven from the
// keyboard as a user would (the focus starts on the first control with a tab stop: OK in the
// configuration dialog, Accept in the installer's): OK saves tide2.ini into the user's
// settings folder and nothing into the Windows directory, Cancel and Escape save nothing, the interlock's message box shows; the installer
// copies itself into the system directory, or says why it could not.
#include "wine_fixture.h"

#include <fstream>
#include <iterator>

namespace vt::e2e {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Repeat(const std::string& key, int times) { return std::vector<std::string>(times, key); }

// Tab stops from OK, in the template's order: Test, six sliders, bump, movement, Low quality
// (10), Cancel (11), Fractal, Help, Double Image (14).
constexpr int kTabsToLowQuality = 10, kTabsToCancel = 11, kTabsToDoubleImage = 14;

class WineDialog : public WineDesktopTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartWine(640, 480, 24)); }
    Window OpenDialog(Process& program) {
        program = StartScr({"/c"});
        return WaitForNamedWindow(kDialogCaption);
    }
};

// Even where the Windows directory could be written (Wine's, here), OK saves only into the
// user's folder, which it makes.
TEST_F(WineDialog, OkWritesTheDefaultsIntoTheUsersFolder) {
    Process program;
    const Window dialog = OpenDialog(program);
    ASSERT_NE(dialog, None);
    ASSERT_NO_FATAL_FAILURE(PressKeys(dialog, {"Return"}));
    EXPECT_EQ(ExpectExit(program, "OK"), 0);
    EXPECT_EQ(ReadFile(UserSettingsFile()), SettingsBytes(kDefaultSettings));
    EXPECT_FALSE(fs::exists(WindowsSettingsFile()));
}

TEST_F(WineDialog, CancelAndEscapeWriteNothing) {
    const struct {
        const char* name;
        std::vector<std::string> keys;
    } cases[] = {
        {"Cancel", [] { auto keys = Repeat("Tab", kTabsToCancel); keys.push_back("space"); return keys; }()},
        {"Escape", {"Escape"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Process program;
        const Window dialog = OpenDialog(program);
        ASSERT_NE(dialog, None);
        ASSERT_NO_FATAL_FAILURE(PressKeys(dialog, c.keys));
        EXPECT_EQ(ExpectExit(program, c.name), 0);
        EXPECT_FALSE(fs::exists(UserSettingsFile()));
        EXPECT_FALSE(fs::exists(WindowsSettingsFile()));
    }
}

// Double Image first, then Low quality: the message box says the two don't go together.
TEST_F(WineDialog, LowQualityWithDoubleImageShowsTheMessage) {
    Process program;
    const Window dialog = OpenDialog(program);
    ASSERT_NE(dialog, None);
    auto keys = Repeat("Tab", kTabsToDoubleImage);
    keys.push_back("space");
    for (const auto& key : Repeat("shift+Tab", kTabsToDoubleImage - kTabsToLowQuality)) keys.push_back(key);
    keys.push_back("space");
    ASSERT_NO_FATAL_FAILURE(PressKeys(dialog, keys));
    const Window box = WaitForNamedWindow(kErrorCaption);
    ASSERT_NE(box, None) << "no message box";
    ASSERT_NO_FATAL_FAILURE(PressKeys(box, {"Return"}));
    ASSERT_NO_FATAL_FAILURE(PressKeys(dialog, {"Escape"}));
    EXPECT_EQ(ExpectExit(program, "Escape"), 0);
}

// ---- the installer ----

constexpr const char* kAgreementCaption = "Installing Velvet Tide";

class WineInstaller : public WineDesktopTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartWine(640, 480, 16)); }
    fs::path Installed() { return SystemDir() / "Velvet Tide.scr"; }

    // Answers the agreement with `keys`, then closes the box that says how it went, whose
    // caption is `outcome`; the exit code.
    int Answer(const std::vector<std::string>& keys, const char* outcome) {
        Process program = StartWineProgram(SetupPath(), {});
        const Window agreement = WaitForNamedWindow(kAgreementCaption);
        if (agreement == None) return -1;
        PressKeys(agreement, keys);
        const Window box = WaitForNamedWindow(outcome);
        if (box == None) return -1;
        PressKeys(box, {"Return"});
        return ExpectExit(program, "the installer");
    }
};

TEST_F(WineInstaller, AcceptCopiesItselfIntoTheSystemDirectory) {
    EXPECT_EQ(Answer({"Return"}, "Velvet Tide"), 0);  // the focus starts on Accept
    ASSERT_TRUE(fs::exists(Installed())) << "nothing was installed";
    EXPECT_EQ(ReadFile(Installed()), ReadFile(SetupPath()));
}

TEST_F(WineInstaller, DeclineWritesNothing) {
    EXPECT_EQ(Answer({"Tab", "space"}, "Velvet Tide"), 0);  // Tab: from Accept to Decline
    EXPECT_FALSE(fs::exists(Installed()));
}

// A system directory that refuses writing: as root, only an immutable folder does.
TEST_F(WineInstaller, AnUnwritableSystemDirectoryIsAnError) {
    const bool immutable = RunTool({"chattr", "+i", SystemDir().string()}, Server().Name()) == 0;
    if (!immutable) fs::permissions(SystemDir(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                                    fs::perm_options::remove);
    {
        std::ofstream probe(SystemDir() / "probe");
        ASSERT_FALSE(probe.is_open()) << "cannot make " << SystemDir() << " unwritable here";
    }
    EXPECT_EQ(Answer({"Return"}, "Error"), 0);
    EXPECT_FALSE(fs::exists(Installed()));
    if (immutable) RunTool({"chattr", "-i", SystemDir().string()}, Server().Name());
    fs::permissions(SystemDir(), fs::perms::owner_write, fs::perm_options::add);
}

}  // namespace
}  // namespace vt::e2e
