// The configuration dialog on a real desktop: OK saves, Cancel and Escape leave the file
// alone, Test runs the saver and comes back, Help shows the help text, and the Double Image /
// Low quality interlock. Controls are reached by clicking their centres, worked out from the
// window's size and the dialog's template in dialog units; Enter is OK, Escape is Cancel.
#include "e2e_fixture.h"

namespace vt::e2e {
namespace {

constexpr int32_t kLowQuality = 0x01;
constexpr int32_t kFractal = 0x08;
constexpr int32_t kDoubleImage = 0x10;
constexpr int32_t kDontResize = 0x20;

SettingsRecord DefaultsWithFlags(int32_t flags) {
    SettingsRecord record = kDefaultSettings;
    record[8] = flags;
    return record;
}

class DialogTest : public DesktopTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartServer(800, 600, 24)); }

    // Starts the configuration dialog and waits for its window.
    Window OpenDialog(Process& program) {
        program = StartProgram({});
        if (!program.Started()) return None;
        return WaitForNamedWindow(kDialogCaption);
    }

    // What the user gets by selecting all of a window's text and copying it.
    std::optional<std::string> CopyAllText(Window window) {
        PressKeys(window, {"ctrl+a", "ctrl+c"});
        std::optional<std::string> text;
        WaitUntil([&] { return (text = ReadClipboard(Server().Dpy(), milliseconds{1000})).has_value(); },
                  milliseconds{10000}, milliseconds{100});
        return text;
    }
};

// ---- OK ----

struct SavedFile {
    const char* name;
    std::optional<SettingsRecord> before;  // the file the dialog opens with; none: no file
    SettingsRecord saved;                  // what OK must write
};

class OkButton : public DialogTest, public ::testing::WithParamInterface<SavedFile> {};

TEST_P(OkButton, SavesTheControls) {
    if (GetParam().before) WriteFile(Home().SettingsFile(), SettingsBytes(*GetParam().before));
    Process program;
    const Window dialog = OpenDialog(program);
    ASSERT_NE(dialog, None);
    ASSERT_NO_FATAL_FAILURE(PressKeys(dialog, {"Return"}));
    EXPECT_EQ(ExpectExit(program, "Enter (OK)"), 0);
    const auto written = ReadFile(Home().SettingsFile());
    ASSERT_TRUE(written) << "OK wrote no settings file";
    EXPECT_EQ(*written, SettingsBytes(GetParam().saved));
}

INSTANTIATE_TEST_SUITE_P(
    Dialog, OkButton,
    ::testing::Values(
        // The 36 default bytes: the dialog opened with its default positions.
        SavedFile{"NoFileGivesTheDefaults", std::nullopt, kDefaultSettings},
        // The check boxes show what the file holds, and OK keeps it.
        SavedFile{"FractalKept", DefaultsWithFlags(kFractal), DefaultsWithFlags(kFractal)},
        SavedFile{"BothEffectBitsKept", DefaultsWithFlags(kLowQuality | kDoubleImage),
                  DefaultsWithFlags(kLowQuality | kDoubleImage)},
        SavedFile{"ResizeAllowedKept", DefaultsWithFlags(0), DefaultsWithFlags(0)}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Leaving without saving ----

struct LeaveWay {
    const char* name;
    bool withEscape;  // else the Cancel button
    bool withFile;
};

class LeaveWithoutSaving : public DialogTest, public ::testing::WithParamInterface<LeaveWay> {};

TEST_P(LeaveWithoutSaving, KeepsTheFile) {
    // 40 bytes of no particular meaning: any rewrite would show.
    const std::vector<uint8_t> original{5, 0, 0, 0, 43, 0, 0, 0, 3, 0, 0, 0, 7, 0, 0, 0, 11, 0, 0, 0,
                                        50, 0, 0, 0, 60, 0, 0, 0, 70, 0, 0, 0, 9, 0, 0, 0, 1, 2, 3, 4};
    if (GetParam().withFile) WriteFile(Home().SettingsFile(), original);
    Process program;
    const Window dialog = OpenDialog(program);
    ASSERT_NE(dialog, None);
    if (GetParam().withEscape) {
        ASSERT_NO_FATAL_FAILURE(PressKeys(dialog, {"Escape"}));
    } else {
        ASSERT_NO_FATAL_FAILURE(ClickControl(dialog, kCancelButton));
    }
    EXPECT_EQ(ExpectExit(program, GetParam().withEscape ? "Escape" : "Cancel"), 0);
    const auto after = ReadFile(Home().SettingsFile());
    if (GetParam().withFile) {
        ASSERT_TRUE(after) << "the settings file went away";
        EXPECT_EQ(*after, original);
    } else {
        EXPECT_FALSE(after) << "a settings file was created";
    }
}

INSTANTIATE_TEST_SUITE_P(Dialog, LeaveWithoutSaving,
                         ::testing::Values(LeaveWay{"EscapeWithoutFile", true, false},
                                           LeaveWay{"EscapeWithFile", true, true},
                                           LeaveWay{"CancelWithoutFile", false, false},
                                           LeaveWay{"CancelWithFile", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Test ----

TEST_F(DialogTest, TestRunsTheSaverAndReturnsToTheDialog) {
    Process program;
    const Window dialog = OpenDialog(program);
    ASSERT_NE(dialog, None);
    const auto placed = GeometryOf(Server().Dpy(), dialog);
    ASSERT_TRUE(placed);
    // The dialog must be drawn before the picture to compare with is taken.
    ASSERT_TRUE(WaitForPicture([&](const ScreenPicture& p) { return p == Grab(); }));
    const ScreenPicture desktop = Grab();

    ASSERT_NO_FATAL_FAILURE(ClickControl(dialog, kTestButton));
    ASSERT_TRUE(WaitForPicture([&](const ScreenPicture& p) { return ShareDiffering(p, desktop) >= 0.95; }))
        << "Test did not fill the screen with plasma";
    ASSERT_NO_FATAL_FAILURE(MovePointerBy(1, 0));

    // Back: the dialog where it was, the desktop around it as before, the process still there.
    EXPECT_TRUE(WaitUntil(
        [&] {
            const auto now = FindWindowNamed(Server().Dpy(), kDialogCaption);
            return now && GeometryOf(Server().Dpy(), *now) == placed;
        },
        kWindowTimeout))
        << "the dialog did not come back to its place";
    EXPECT_TRUE(WaitForPicture([&](const ScreenPicture& p) { return EqualOutside(p, desktop, *placed); }))
        << "the desktop around the dialog did not come back";
    EXPECT_TRUE(program.Running()) << "the process ended after Test";

    ASSERT_NO_FATAL_FAILURE(PressKeys(dialog, {"Escape"}));
    EXPECT_EQ(ExpectExit(program, "Escape after Test"), 0);
    EXPECT_FALSE(std::filesystem::exists(Home().SettingsFile())) << "Test saved the settings";
}

// ---- Help ----

TEST_F(DialogTest, HelpShowsTheTextWithTheInstalledPath) {
    Process program;
    const Window dialog = OpenDialog(program);
    ASSERT_NE(dialog, None);
    ASSERT_NO_FATAL_FAILURE(ClickControl(dialog, kHelpButton));
    const Window help = WaitForNamedWindow(kHelpCaption);
    ASSERT_NE(help, None);

    // The text is read back the way a user would take it: select all, copy, paste elsewhere.
    const auto text = CopyAllText(help);
    ASSERT_TRUE(text) << "the help text could not be copied to the clipboard";
    EXPECT_NE(text->find("About Velvet Tide:"), std::string::npos) << *text;
    EXPECT_NE(text->find("Uninstallation instructions:"), std::string::npos) << *text;
    EXPECT_NE(text->find("command.com /c del \"" + Home().InstalledCopy().string() + "\""), std::string::npos)
        << *text;
    EXPECT_NE(text->find("Disclaimer:"), std::string::npos) << *text;

    // The text cannot be changed: deleting all of it and typing puts it back at once.
    ASSERT_NO_FATAL_FAILURE(PressKeys(help, {"ctrl+a", "Delete", "x", "y", "BackSpace"}));
    const auto after = CopyAllText(help);
    ASSERT_TRUE(after);
    EXPECT_EQ(*after, *text) << "the help text was changed by typing";

    ASSERT_NO_FATAL_FAILURE(PressKeys(help, {"Escape"}));
    EXPECT_TRUE(WaitUntil([&] { return !FindWindowNamed(Server().Dpy(), kHelpCaption); }, kWindowTimeout))
        << "Escape did not close the help window";
    ASSERT_NO_FATAL_FAILURE(PressKeys(dialog, {"Escape"}));
    EXPECT_EQ(ExpectExit(program, "Escape"), 0);
}

// ---- Double Image / Low quality ----

struct InterlockCase {
    const char* name;
    std::optional<int32_t> fileFlags;  // flags of the file the dialog opens with; none: no file
    std::vector<DialogUnits> clicks;
    bool errorBox;  // the "Error" box comes up after the last click
    int32_t savedFlags;
};

class Interlock : public DialogTest, public ::testing::WithParamInterface<InterlockCase> {};

TEST_P(Interlock, LowQualityOff) {
    const InterlockCase& c = GetParam();
    if (c.fileFlags) WriteFile(Home().SettingsFile(), SettingsBytes(DefaultsWithFlags(*c.fileFlags)));
    Process program;
    const Window dialog = OpenDialog(program);
    ASSERT_NE(dialog, None);
    for (const DialogUnits& box : c.clicks) ASSERT_NO_FATAL_FAILURE(ClickControl(dialog, box));
    if (c.errorBox) {
        const Window error = WaitForNamedWindow(kErrorCaption);
        ASSERT_NE(error, None) << "no \"Error\" box";
        ASSERT_NO_FATAL_FAILURE(PressKeys(error, {"Return"}));
        ASSERT_TRUE(WaitUntil([&] { return !FindWindowNamed(Server().Dpy(), kErrorCaption); }, kWindowTimeout))
            << "Enter did not close the \"Error\" box";
    }
    // Had an unexpected message box come up, it would hold the dialog, and Enter would not
    // end the process.
    ASSERT_NO_FATAL_FAILURE(PressKeys(dialog, {"Return"}));
    EXPECT_EQ(ExpectExit(program, "Enter (OK)"), 0);
    const auto written = ReadFile(Home().SettingsFile());
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, SettingsBytes(DefaultsWithFlags(c.savedFlags)));
}

INSTANTIATE_TEST_SUITE_P(
    Dialog, Interlock,
    ::testing::Values(
        InterlockCase{"RefusedWhileDoubleImage", std::nullopt, {kDoubleImageBox, kLowQualityBox}, true,
                      kDoubleImage | kDontResize},
        InterlockCase{"DoubleImageClearsIt", std::nullopt, {kLowQualityBox, kDoubleImageBox},
                      false, kDoubleImage | kDontResize},
        InterlockCase{"ClearingDoubleImageKeepsIt", kLowQuality | kDoubleImage | kDontResize,
                      {kDoubleImageBox}, false, kLowQuality | kDontResize},
        // The message looks at Double Image alone, also when the click cleared Low quality.
        InterlockCase{"ClearingItWarnsToo", kLowQuality | kDoubleImage | kDontResize,
                      {kLowQualityBox}, true, kDoubleImage | kDontResize}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vt::e2e
