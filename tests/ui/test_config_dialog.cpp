// The configuration dialog on the simulated desktop: what it shows, what OK, Cancel and Test
// do with the settings file and the saver, the Double Image / Low quality interlock, and the
// help and home-page buttons.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>
#include <string>

#include "ui/dialog_templates.h"
#include "support/app_test_support.h"
#include "support/saver_run_capture.h"
#include "ui/config_dialog.h"
#include "settings/settings_file.h"
#include "ui/help_texts.h"

namespace vt::test {
namespace {

const char* const INSTALLED = "/sys/dir/Velvet Tide.scr";

// The twelve controls as the user sees them.
struct Shown {
    int bump, movement, wavesRed, wavesGreen, wavesBlue, speedRed, speedGreen, speedBlue;
    int lowQuality, fractal, doubleImage, dontResize;
    bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Shown& s) {
    return out << "bump " << s.bump << ", movement " << s.movement << ", waves " << s.wavesRed
               << "/" << s.wavesGreen << "/" << s.wavesBlue << ", speeds " << s.speedRed << "/"
               << s.speedGreen << "/" << s.speedBlue << ", checks " << s.lowQuality << s.fractal
               << s.doubleImage << s.dontResize;
}

Shown ShownBy(const SimDesktop& s) {
    return {s.SliderPos(IDC_SLIDER_BUMP),       s.SliderPos(IDC_SLIDER_MOVEMENT),
            s.SliderPos(IDC_SLIDER_WAVES_RED),  s.SliderPos(IDC_SLIDER_WAVES_GREEN),
            s.SliderPos(IDC_SLIDER_WAVES_BLUE), s.SliderPos(IDC_SLIDER_SPEED_RED),
            s.SliderPos(IDC_SLIDER_SPEED_GREEN), s.SliderPos(IDC_SLIDER_SPEED_BLUE),
            s.CheckState(IDC_LOW_QUALITY),      s.CheckState(IDC_FRACTAL),
            s.CheckState(IDC_DOUBLE_IMAGE),     s.CheckState(IDC_DONT_RESIZE)};
}

class ConfigDialogTest : public DesktopTest {
public:
    // Runs the dialog as start-up does until it ends the process; returns the exit code.
    int Run(bool saverRole = false) {
        return sim::RunUntilExit([&] { StartConfigDialog(saverRole, INSTALLED); });
    }
    void ExpectShown(const Shown& expected) {
        sim.QueueInspect([expected](SimDesktop& s) { EXPECT_EQ(ShownBy(s), expected); });
    }
    size_t ModeSwitches() const { return sim.ModeChanges().size(); }
};

TEST_F(ConfigDialogTest, OpensWithTheDefaultsWhenThereIsNoFile) {
    ExpectShown({2, 21, 34, 2, 2, 25, 18, 13, 0, 0, 0, 1});
    sim.QueueClick(IDC_CANCEL);
    EXPECT_EQ(Run(), 0);
    EXPECT_FALSE(fs::exists(SettingsFile()));
    ASSERT_EQ(sim.Dialogs().size(), 1u);
    const auto& dialog = sim.Dialogs()[0];
    EXPECT_EQ(dialog.resourceId, 102);
    EXPECT_EQ(dialog.parent, nullptr);
    EXPECT_EQ(dialog.caption, CONFIG_DIALOG_CAPTION);
    const HICON icon = sim.LoadIconA(128);
    EXPECT_EQ(dialog.bigIcon, icon);
    EXPECT_EQ(dialog.smallIcon, icon);
    // WM_SETICON, the large icon first, both before the settings are looked for.
    using IconCall = std::pair<intptr_t, intptr_t>;  // wParam, lParam
    std::vector<IconCall> iconCalls;
    for (size_t i = 0; i < sim.FirstCall(Op::GetWindowsDirectoryA); ++i) {
        const sim::CallRecord& call = sim.CallLog()[i];  // hwnd, message, wParam, lParam
        if (call.op == Op::SendMessageA && call.Arg(1) == WM_SETICON) iconCalls.push_back({call.Arg(2), call.Arg(3)});
    }
    const intptr_t iconArg = reinterpret_cast<intptr_t>(icon);
    EXPECT_EQ(iconCalls, (std::vector<IconCall>{{ICON_BIG, iconArg}, {ICON_SMALL, iconArg}}));
    EXPECT_EQ(ModeSwitches(), 0u);  // no run in the configuration role
    EXPECT_EQ(sim.CallCount(Op::DefaultPaint), 1u);
}

TEST_F(ConfigDialogTest, OkWithNoFileWritesTheDefaults) {
    sim.QueueEnter();
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(ReadBytes(SettingsFile()), DEFAULT_SETTINGS_FILE);
    EXPECT_EQ(Listing(WindowsDir()), std::vector<std::string>{"tide2.ini"});
}

// Records the dialog itself can produce come back byte for byte through open and OK.
TEST_F(ConfigDialogTest, OkRewritesTheBytesItLoaded) {
    const std::vector<Bytes> files = {
        DEFAULT_SETTINGS_FILE,
        FileImage({1, 3, 1, 1, 1, 1, 1, 1, 0}),
        FileImage({26, 403, 26, 26, 26, 101, 101, 101, 0x39}),  // both Low quality and Double Image
        FileImage({7, 155, 13, 2, 20, 51, 60, 77, 0x08}),
    };
    for (const Bytes& file : files) {
        SimDesktop desktop;
        desktop.SetWindowsDirectory(WindowsDir().string());
        WriteBytes(SettingsFile(), file);
        desktop.QueueClick(IDOK);
        EXPECT_EQ(sim::RunUntilExit([] { StartConfigDialog(false, INSTALLED); }), 0);
        EXPECT_EQ(ReadBytes(SettingsFile()), file);
    }
}

// What a file is shown as, and what OK then saves: both effect bits checked and kept; values
// the dialog never writes shown at the slider's end and saved as that end's value (the saver
// role, though, hands the run the record exactly as read: SaverRoleRunsWithTheRecordAsRead).
TEST_F(ConfigDialogTest, OkSavesWhatAFileIsShownAs) {
    struct Case {
        const char* name;
        Bytes file;
        Shown shown;
        Bytes saved;
    };
    const Case cases[] = {
        {"both effect bits", FileImage({1, 87, 9, 1, 1, 26, 19, 14, 0x31}),
         {2, 21, 34, 2, 2, 25, 18, 13, 1, 0, 1, 1}, FileImage({1, 87, 9, 1, 1, 26, 19, 14, 0x31})},
        {"out of range", FileImage({1, 88, 100, 0, 1, 26, 0, 14, 0x20}),
         {2, 21, 100, 0, 2, 25, 0, 13, 0, 0, 0, 1}, FileImage({1, 87, 26, 1, 1, 26, 1, 14, 0x20})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimDesktop desktop;
        desktop.SetWindowsDirectory(WindowsDir().string());
        WriteBytes(SettingsFile(), c.file);
        desktop.QueueInspect([&c](SimDesktop& s) { EXPECT_EQ(ShownBy(s), c.shown); });
        desktop.QueueEnter();
        EXPECT_EQ(Run(), 0);
        EXPECT_EQ(ReadBytes(SettingsFile()), c.saved);
    }
}

TEST_F(ConfigDialogTest, OkSavesWhatTheControlsShow) {
    sim.QueueDrag(IDC_SLIDER_WAVES_RED, 100);  // 26
    sim.QueueDrag(IDC_SLIDER_WAVES_GREEN, 3);  // 1
    sim.QueueDrag(IDC_SLIDER_WAVES_BLUE, 4);   // 2
    sim.QueueDrag(IDC_SLIDER_BUMP, 99);        // 25
    sim.QueueDrag(IDC_SLIDER_MOVEMENT, 0);     // 3
    sim.QueueDrag(IDC_SLIDER_SPEED_RED, 0);    // 1
    sim.QueueDrag(IDC_SLIDER_SPEED_GREEN, 100);  // 101
    sim.QueueDrag(IDC_SLIDER_SPEED_BLUE, 50);  // 51
    sim.QueueClick(IDC_FRACTAL);
    sim.QueueClick(IDC_DONT_RESIZE);  // cleared
    sim.QueueClick(IDOK);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(ReadBytes(SettingsFile()), FileImage({25, 3, 26, 1, 2, 1, 101, 51, 0x08}));
}

TEST_F(ConfigDialogTest, CancelEscapeAndCloseBoxKeepTheFile) {
    const std::vector<std::function<void(SimDesktop&)>> ways = {
        [](SimDesktop& s) { s.QueueClick(IDC_CANCEL); },
        [](SimDesktop& s) { s.QueueEscape(); },
        [](SimDesktop& s) { s.QueueCloseBox(); },
    };
    const Bytes file = FileImage({3, 47, 5, 6, 7, 8, 9, 10, 0x08});
    WriteBytes(SettingsFile(), file);
    for (size_t i = 0; i < ways.size(); ++i) {
        SCOPED_TRACE(i);
        SimDesktop desktop;
        desktop.SetWindowsDirectory(WindowsDir().string());
        desktop.QueueDrag(IDC_SLIDER_BUMP, 100);
        desktop.QueueClick(IDC_DOUBLE_IMAGE);
        ways[i](desktop);
        EXPECT_EQ(sim::RunUntilExit([] { StartConfigDialog(false, INSTALLED); }), 0);
        EXPECT_EQ(ReadBytes(SettingsFile()), file);
        EXPECT_EQ(Listing(WindowsDir()), std::vector<std::string>{"tide2.ini"});
    }
}

// A Windows directory that cannot take the file: OK still ends the process, nothing is shown,
// nothing is written anywhere.
TEST_F(ConfigDialogTest, OkThatCannotSaveEndsQuietly) {
    sim.SetWindowsDirectory((WindowsDir() / "missing").string());
    sim.QueueEnter();
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(sim.MessageBoxes().empty());
    EXPECT_TRUE(Listing(WindowsDir()).empty());
}

// The one line on stderr that says so names the file quoted, also where the folder's name,
// which comes from the environment, holds a newline.
TEST_F(ConfigDialogTest, OkThatCannotSaveSaysSoOnOneLine) {
    sim.SetWindowsDirectory((WindowsDir() / "missing\nline").string());
    sim.QueueEnter();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Run(), 0);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
    EXPECT_EQ(said.rfind("velvet-tide: the settings could not be saved in '", 0), 0u) << said;
    EXPECT_NE(said.find("missing\\nline"), std::string::npos) << said;
}

// The user's own settings folder apart from the Windows directory, as on Windows: its file is
// read first, the Windows directory's only where the user's does not exist, and OK saves into
// the user's folder alone (made then), never touching the older file. What was read shows in
// what OK writes after one click on Fractal: the loaded record with that bit turned over.
TEST_F(ConfigDialogTest, ReadsTheUsersFileFirstAndSavesOnlyThere) {
    const Bytes older = FileImage({3, 47, 5, 6, 7, 8, 9, 10, 0x20});
    const Bytes users = FileImage({7, 155, 13, 2, 20, 51, 60, 77, 0x00});
    const struct {
        const char* name;
        std::optional<Bytes> user, windows;
        Bytes read;
    } cases[] = {
        {"only the Windows directory's", std::nullopt, older, older},
        {"both", users, older, users},
        {"neither", std::nullopt, std::nullopt, DEFAULT_SETTINGS_FILE},
        {"only the user's", users, std::nullopt, users},
    };
    const fs::path userDir = m_root.Path() / "appdata" / "Velvet Tide";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(userDir.parent_path());
        fs::remove_all(WindowsDir());
        fs::create_directories(c.user ? userDir : userDir.parent_path());
        fs::create_directories(WindowsDir());
        if (c.user) WriteBytes(userDir / "tide2.ini", *c.user);
        if (c.windows) WriteBytes(SettingsFile(), *c.windows);
        SimDesktop desktop;
        desktop.SetWindowsDirectory(WindowsDir().string());
        desktop.SetSettingsDirectory(userDir.string());
        desktop.QueueClick(IDC_FRACTAL);
        desktop.QueueEnter();
        EXPECT_EQ(sim::RunUntilExit([] { StartConfigDialog(false, INSTALLED); }), 0);
        Bytes saved = c.read;
        saved[32] ^= 0x08;
        EXPECT_EQ(ReadBytes(userDir / "tide2.ini"), saved);
        EXPECT_EQ(Listing(userDir), std::vector<std::string>{"tide2.ini"});
        if (c.windows) {
            EXPECT_EQ(ReadBytes(SettingsFile()), *c.windows) << "the older file was touched";
        }
        EXPECT_EQ(Listing(WindowsDir()), c.windows ? std::vector<std::string>{"tide2.ini"} : std::vector<std::string>{});
        EXPECT_TRUE(desktop.MessageBoxes().empty());
    }
}

// Something at the user's file's name that is no readable file is still the user's: the
// defaults show, not the older file's values.
TEST_F(ConfigDialogTest, AUsersFileThatCannotBeReadIsNotPassedOver) {
    const fs::path userDir = m_root.Path() / "appdata" / "Velvet Tide";
    fs::create_directories(userDir / "tide2.ini");
    WriteBytes(SettingsFile(), FileImage({3, 47, 5, 6, 7, 8, 9, 10, 0x08}));
    sim.SetSettingsDirectory(userDir.string());
    ExpectShown({2, 21, 34, 2, 2, 25, 18, 13, 0, 0, 0, 1});
    sim.QueueEscape();
    EXPECT_EQ(Run(), 0);
}

// A user's folder that cannot be made (its parent is missing, as under a policy that forbids
// it): OK still ends the process with 0 and shows nothing, and nothing is written anywhere.
TEST_F(ConfigDialogTest, OkThatCannotMakeTheUsersFolderEndsQuietly) {
    const Bytes older = FileImage({3, 47, 5, 6, 7, 8, 9, 10, 0x20});
    WriteBytes(SettingsFile(), older);
    sim.SetSettingsDirectory((m_root.Path() / "missing" / "Velvet Tide").string());
    sim.QueueClick(IDC_FRACTAL);
    sim.QueueEnter();
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(sim.MessageBoxes().empty());
    EXPECT_FALSE(fs::exists(m_root.Path() / "missing"));
    EXPECT_EQ(ReadBytes(SettingsFile()), older);
    EXPECT_EQ(Listing(WindowsDir()), std::vector<std::string>{"tide2.ini"});
}

// Values the dialog never writes reach the run exactly as read, though the dialog shows and
// would save them clamped.
TEST_F(ConfigDialogTest, SaverRoleRunsWithTheRecordAsRead) {
    const SaverSettings asRead = {1, 87, {100, 1, 1}, {26, 19, 14}, 0x20};
    const SaverSettings clamped = {1, 87, {26, 1, 1}, {26, 19, 14}, 0x20};
    WriteBytes(SettingsFile(), FileImage({1, 87, 100, 1, 1, 26, 19, 14, 0x20}));
    Frame drawn;
    CaptureNextRun(sim, drawn);
    EXPECT_EQ(Run(true), 0);
    EXPECT_EQ(g_bSaverStarted, 1);
    const Frame expected = ReferenceFrame(asRead, 1);
    ASSERT_NE(expected, ReferenceFrame(clamped, 1));  // the two records draw differently
    EXPECT_TRUE(drawn == expected);
    EXPECT_EQ(ReadBytes(SettingsFile()), FileImage({1, 87, 100, 1, 1, 26, 19, 14, 0x20}));
}

TEST_F(ConfigDialogTest, TestRunsWithTheSlidersAndSavesNothing) {
    WriteBytes(SettingsFile(), DEFAULT_SETTINGS_FILE);
    Frame drawn;
    sim.QueueDrag(IDC_SLIDER_WAVES_RED, 8);    // 3
    sim.QueueDrag(IDC_SLIDER_SPEED_BLUE, 60);  // 61
    sim.QueueClick(IDC_FRACTAL);
    sim.QueueClick(IDC_DONT_RESIZE);  // cleared: the run switches to 640x480x16
    sim.QueueInspect([&](SimDesktop& s) { CaptureNextRun(s, drawn); });
    sim.QueueClick(IDC_TEST);
    sim.QueueInspect([](SimDesktop& s) { EXPECT_EQ(s.ModalDepth(), 1); });  // the dialog goes on
    sim.QueueClick(IDC_CANCEL);
    EXPECT_EQ(Run(), 0);

    ASSERT_EQ(ModeSwitches(), 2u);  // to 640x480x16 and back
    EXPECT_EQ(sim.ModeChanges()[0].mode.dmPelsWidth, 640u);
    EXPECT_EQ(sim.ModeChanges()[0].mode.dmBitsPerPel, 16u);
    const SaverSettings fromSliders = {1, 87, {3, 1, 1}, {26, 19, 61}, 0x08};
    EXPECT_TRUE(drawn == ReferenceFrame(fromSliders, 0));
    EXPECT_EQ(ReadBytes(SettingsFile()), DEFAULT_SETTINGS_FILE);
    EXPECT_EQ(g_bSaverStarted, 0);
}

// ---- the Double Image / Low quality interlock ----

struct InterlockCase {
    const char* what;
    int32_t flags;  // in the file when the dialog opens
    int click;
    int lowQuality, doubleImage;  // the boxes afterwards
    bool message;
};

void PrintTo(const InterlockCase& c, std::ostream* out) { *out << c.what; }

class Interlock : public ConfigDialogTest, public testing::WithParamInterface<InterlockCase> {};

TEST_P(Interlock, LowQualityOff) {
    const InterlockCase& c = GetParam();
    WriteBytes(SettingsFile(), FileImage({1, 87, 9, 1, 1, 26, 19, 14, c.flags}));
    sim.QueueClick(c.click);
    sim.QueueInspect([&](SimDesktop& s) {
        EXPECT_EQ(s.CheckState(IDC_LOW_QUALITY), c.lowQuality);
        EXPECT_EQ(s.CheckState(IDC_DOUBLE_IMAGE), c.doubleImage);
    });
    sim.QueueClick(IDC_CANCEL);
    EXPECT_EQ(Run(), 0);
    if (!c.message) {
        EXPECT_TRUE(sim.MessageBoxes().empty());
        return;
    }
    ASSERT_EQ(sim.MessageBoxes().size(), 1u);
    const auto& box = sim.MessageBoxes()[0];
    EXPECT_EQ(box.text, "Low quality (motion blur) doesn't work with Double Image effect");
    EXPECT_EQ(box.caption, std::optional<std::string>("Error"));
    EXPECT_EQ(box.type, MB_OK);
    EXPECT_EQ(box.owner, sim.Dialogs()[0].hwnd);
}

INSTANTIATE_TEST_SUITE_P(
    ConfigDialog, Interlock,
    testing::Values(
        InterlockCase{"Low quality clicked on while Double Image is set", 0x30, IDC_LOW_QUALITY, 0, 1, true},
        InterlockCase{"Low quality clicked off while Double Image is set", 0x31, IDC_LOW_QUALITY, 0, 1, true},
        InterlockCase{"Double Image clicked on while Low quality is set", 0x21, IDC_DOUBLE_IMAGE, 0, 1, false},
        InterlockCase{"Double Image clicked off leaves Low quality", 0x31, IDC_DOUBLE_IMAGE, 1, 0, false},
        InterlockCase{"Low quality alone", 0x20, IDC_LOW_QUALITY, 1, 0, false}),
    [](const testing::TestParamInfo<InterlockCase>& info) { return "Case" + std::to_string(info.index); });

// ---- help, home page, painting ----

TEST_F(ConfigDialogTest, HelpShowsTheInstalledPathEveryTimeItOpens) {
    const std::string text = std::string(ABOUT_TEXT) + INSTALLED + DISCLAIMER_TEXT;
    for (int i = 0; i < 2; ++i) {
        sim.QueueClick(IDC_HELP_BUTTON);
        sim.QueueInspect([&](SimDesktop& s) {
            EXPECT_EQ(s.ModalDepth(), 2);
            EXPECT_EQ(s.ControlText(IDC_HELP_TEXT), text);
            EXPECT_FALSE(s.HasSelection(IDC_HELP_TEXT));
        });
        sim.QueueEscape();
    }
    sim.QueueInspect([](SimDesktop& s) { EXPECT_EQ(s.ModalDepth(), 1); });
    sim.QueueClick(IDC_CANCEL);
    EXPECT_EQ(Run(), 0);
    ASSERT_EQ(sim.Dialogs().size(), 3u);
    for (int i = 1; i <= 2; ++i) {
        EXPECT_EQ(sim.Dialogs()[i].resourceId, 130);
        EXPECT_EQ(sim.Dialogs()[i].parent, sim.Dialogs()[0].hwnd);  // owned by the main window
        EXPECT_EQ(sim.Dialogs()[i].caption, "Velvet Tide v2.33 help");
    }
}

// A minimised dialog dragged about shows the application icon; the dialog base leaves the
// choice to the system.
TEST_F(ConfigDialogTest, DraggingTheMinimisedWindowShowsTheIcon) {
    ConfigDialog dialog;
    DialogEvents& events = dialog;
    EXPECT_NE(dialog.m_hIcon, nullptr);
    EXPECT_EQ(events.OnQueryDragIconMessage(), dialog.m_hIcon);
    EXPECT_EQ(events.OnQueryDragIconMessage(), Win().LoadIconA(IDI_APP_ICON));
}

TEST_F(ConfigDialogTest, VisitHomepageOpensTheAddress) {
    sim.QueueClick(IDC_VISIT_HOMEPAGE);
    sim.QueueInspect([](SimDesktop& s) { EXPECT_EQ(s.ModalDepth(), 1); });
    sim.QueueClick(IDC_CANCEL);
    EXPECT_EQ(Run(), 0);
    ASSERT_EQ(sim.ShellExecutes().size(), 1u);
    const auto& call = sim.ShellExecutes()[0];
    EXPECT_EQ(call.hwnd, nullptr);
    EXPECT_EQ(call.verb, std::nullopt);
    EXPECT_EQ(call.file, std::optional<std::string>(HOMEPAGE_URL));
    EXPECT_EQ(call.parameters, std::optional<std::string>(""));
    EXPECT_EQ(call.directory, std::optional<std::string>(""));
    EXPECT_EQ(call.show, SW_HIDE);
}

// Minimised, even the saver role only paints its icon, centred in the client area.
TEST_F(ConfigDialogTest, MinimisedDialogPaintsItsIconCentred) {
    sim.SetIconic(true);
    RECT client{};
    sim.QueueInspect([&](SimDesktop& s) { s.GetClientRect(s.ActiveDialog(), &client); });
    sim.QueueEscape();
    EXPECT_EQ(Run(true), 0);
    EXPECT_EQ(g_bSaverStarted, 0);
    EXPECT_EQ(ModeSwitches(), 0u);
    const size_t draw = sim.FirstCall(Op::DrawIcon);
    ASSERT_NE(draw, SimDesktop::npos);
    const size_t erase = sim.FirstCall(Op::SendMessageA, sim.FirstCall(Op::BeginPaint));
    ASSERT_NE(erase, SimDesktop::npos);
    EXPECT_EQ(sim.CallLog()[erase].Arg(1), WM_ICONERASEBKGND) << sim.CallLog()[erase];
    EXPECT_LT(erase, draw);
    EXPECT_LT(draw, sim.FirstCall(Op::EndPaint));
    const int x = (client.right - 32 + 1) / 2, y = (client.bottom - 32 + 1) / 2;
    const sim::CallRecord& drawn = sim.CallLog()[draw];  // dc, x, y, icon
    EXPECT_EQ(drawn.Arg(1), x) << drawn;
    EXPECT_EQ(drawn.Arg(2), y) << drawn;
    EXPECT_EQ(drawn.HandleArg<HICON>(3), sim.LoadIconA(128)) << drawn;
    EXPECT_EQ(sim.LiveDCs(), 0);
}

// The folder is asked for by OK alone, for the settings file, before anything is written;
// refused, nothing is saved. Opening the dialog (which reads the file) never asks.
TEST_F(ConfigDialogTest, OnlyOkAsksForTheFolder) {
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "granted");
        fs::remove(SettingsFile());
        SimDesktop desktop;
        desktop.SetWindowsDirectory(WindowsDir().string());
        if (refused) desktop.FailAlways(Op::MakeFolderFor);
        desktop.QueueInspect([](SimDesktop& s) { EXPECT_EQ(s.CallCount(Op::MakeFolderFor), 0u) << "asked before OK"; });
        desktop.QueueClick(IDOK);
        EXPECT_EQ(sim::RunUntilExit([&] { StartConfigDialog(false, INSTALLED); }), 0);
        ASSERT_EQ(desktop.CallCount(Op::MakeFolderFor), 1u);
        const sim::CallRecord& asked = desktop.CallLog()[desktop.FirstCall(Op::MakeFolderFor)];
        EXPECT_EQ(asked.texts.at(0), std::optional<std::string>(SettingsFile().string()));
        EXPECT_EQ(fs::exists(SettingsFile()), !refused);
        EXPECT_EQ(Listing(WindowsDir()).size(), refused ? 0u : 1u);
    }
}

// A Windows directory that cannot be had (the call fails, or the directory is too long for the
// room given) leaves no settings path: the file name after a bare separator would be a file at
// the root of the file system. The dialog shows the defaults, and OK saves nothing anywhere.
TEST_F(ConfigDialogTest, NoWindowsDirectoryMeansNoFile) {
    const fs::path atRoot = std::string(1, PATH_SEPARATOR) + SETTINGS_FILE_NAME;
    const bool rootHadOne = fs::exists(atRoot);
    for (const bool callFails : {true, false}) {
        SCOPED_TRACE(callFails ? "the call fails" : "the directory does not fit");
        SimDesktop desktop;
        if (callFails) {
            desktop.FailAlways(Op::GetWindowsDirectoryA);
        } else {
            desktop.SetWindowsDirectory("/" + std::string(300, 'w'));
        }
        ConfigDialog dialog;
        desktop.QueueInspect([](SimDesktop& s) { EXPECT_EQ(ShownBy(s), (Shown{2, 21, 34, 2, 2, 25, 18, 13, 0, 0, 0, 1})); });
        desktop.QueueClick(IDOK);
        EXPECT_EQ(sim::RunUntilExit([&] { dialog.DoModal(); }), 0);
        EXPECT_STREQ(dialog.m_szSettingsPath, "");
        if (!rootHadOne) {
            EXPECT_FALSE(fs::exists(atRoot)) << "OK saved at the root of the file system";
        }
        for (const auto& entry : fs::directory_iterator(fs::current_path()))
            EXPECT_NE(entry.path().filename().string().rfind(SETTINGS_FILE_NAME, 0), 0u)
                << "OK left " << entry.path() << " in the working folder";
    }
}

}  // namespace
}  // namespace vt::test
