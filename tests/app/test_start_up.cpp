// Start-up on the simulated desktop: the installed path, the role each command line gets, the
// single-instance test and its place after the installer test.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <functional>
#include <new>
#include <string>

#include "ui/dialog_templates.h"
#include "app/installer.h"
#include "app/saver_app.h"
#include "settings/settings_file.h"
#include "support/app_test_support.h"
#include "support/saver_run_capture.h"
#include "ui/help_texts.h"

namespace vt::test {
namespace {

class StartUp : public DesktopTest {
public:
    StartUp() { sim.SetExeName("Velvet Tide"); }

    // One start of the program with this command line; returns the exit code, or -1 when
    // start-up returned (the dialog could not open).
    int Start(const std::string& commandLine) {
        sim.SetCommandLine(commandLine);
        int returned = 99;
        const int code = sim::RunUntilExit([&] { returned = RunApplication(); });
        return code == -1 ? (returned == 0 ? -1 : -2) : code;
    }
    bool DialogOpened() const { return sim.FirstCall(Op::DoModal) != SimDesktop::npos; }
};

TEST_F(StartUp, SaverRoleStartsTheRunFromTheFirstPaint) {
    for (const char* tail : {"/s", "/S", "/s 1234", "/sx"}) {
        SCOPED_TRACE(tail);
        SimDesktop desktop;
        desktop.SetExeName("Velvet Tide");
        desktop.SetWindowsDirectory(WindowsDir().string());
        desktop.SetCommandLine(std::string("\"/usr/bin/Velvet Tide.scr\" ") + tail);
        g_bSaverStarted = 0;
        Frame drawn;
        CaptureNextRun(desktop, drawn);
        EXPECT_EQ(sim::RunUntilExit([] { RunApplication(); }), 0);
        const size_t paint = desktop.FirstCall(Op::WmPaint);
        ASSERT_NE(paint, SimDesktop::npos);
        EXPECT_LT(desktop.FirstCall(Op::DoModal), paint);
        EXPECT_LT(paint, desktop.FirstCall(Op::ChangeDisplaySettingsA));  // the run, from the paint
        EXPECT_EQ(desktop.CallCount(Op::DefaultPaint), 0u);
        EXPECT_EQ(g_bSaverStarted, 1);
        EXPECT_TRUE(drawn == ReferenceFrame(DEFAULT_SETTINGS, 1));
        EXPECT_EQ(AfxGetApp()->m_lpCmdLine, std::string(tail).substr(0, 2));
    }
}

TEST_F(StartUp, PreviewEndsAtOnceWithoutAWindow) {
    for (const char* line : {"velvet /p", "velvet /P 4711", "velvet    /p"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(Start(line), 0);
        EXPECT_FALSE(DialogOpened());
        EXPECT_EQ(sim.CallCount(Op::ChangeDisplaySettingsA), 0u);
    }
}

TEST_F(StartUp, AnyOtherTailOpensTheConfigurationDialog) {
    for (const char* tail : {"", "/c", "/c:1234", "/C", "/a", "-s", "s", "/"}) {
        SCOPED_TRACE(tail);
        SimDesktop desktop;
        desktop.SetExeName("Velvet Tide");
        desktop.SetCommandLine(std::string("velvet ") + tail);
        desktop.QueueInspect([](SimDesktop& s) { EXPECT_EQ(s.ModalDepth(), 1); });
        desktop.QueueEscape();
        EXPECT_EQ(sim::RunUntilExit([] { RunApplication(); }), 0);
        ASSERT_EQ(desktop.Dialogs().size(), 1u);
        EXPECT_EQ(desktop.Dialogs()[0].resourceId, 102);
        EXPECT_EQ(desktop.CallCount(Op::ChangeDisplaySettingsA), 0u);
        EXPECT_LE(AfxGetApp()->m_lpCmdLine.size(), 2u);
    }
}

// A running copy shows the dialog's caption, as configuration dialog or as saver.
TEST_F(StartUp, SecondInstanceEndsAtOnceAndLeavesTheFirstAlone) {
    const HWND first = sim.AddWindow(CONFIG_DIALOG_CAPTION);
    for (const char* line : {"velvet /s", "velvet /c", "velvet"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(Start(line), 0);
        EXPECT_FALSE(DialogOpened());
        EXPECT_EQ(sim.WindowCaption(first), CONFIG_DIALOG_CAPTION);
    }
    EXPECT_EQ(sim.CallCount(Op::ChangeDisplaySettingsA), 0u);
}

// Two copies started at the same moment both find no window; the lock, claimed after the
// window lookup, lets one go on. A preview never claims it, so it cannot turn a real start away.
TEST_F(StartUp, ACopyThatFindsTheLockHeldEndsAtOnce) {
    struct Case {
        const char* line;
        bool otherCopyHoldsTheLock;
        bool dialogOpens;
    };
    for (const Case& c : {Case{"velvet /s", true, false}, Case{"velvet /c", true, false},
                          Case{"velvet /c", false, true}, Case{"velvet /p", false, false}}) {
        SCOPED_TRACE(c.line);
        SimDesktop desktop;
        desktop.SetExeName("Velvet Tide");
        desktop.SetCommandLine(c.line);
        if (c.otherCopyHoldsTheLock) desktop.ClaimSingleInstance(SINGLE_INSTANCE_LOCK);
        desktop.QueueEscape();
        EXPECT_EQ(sim::RunUntilExit([] { RunApplication(); }), 0);
        EXPECT_EQ(desktop.FirstCall(Op::DoModal) != SimDesktop::npos, c.dialogOpens);
        const size_t programsClaim = desktop.FirstCall(Op::ClaimSingleInstance, c.otherCopyHoldsTheLock ? 1 : 0);
        EXPECT_LT(desktop.FirstCall(Op::FindWindowA), programsClaim);
        // A copy that goes on holds the lock, so a later start finds it taken; a preview left
        // it free.
        const bool free = !c.otherCopyHoldsTheLock && !c.dialogOpens;
        EXPECT_EQ(desktop.ClaimSingleInstance(SINGLE_INSTANCE_LOCK), free ? TRUE : FALSE);
    }
}

// The source is named by its full path in lower case, as a start on a file system that tells
// case apart gives it: the installer must find the file as it was named.
class InstallerStart : public StartUp {
public:
    InstallerStart() : m_source(m_root.Path() / "downloads" / "setup.exe") {
        fs::create_directories(m_source.parent_path());
        WriteBytes(m_source, Bytes(5000, 0x5A));
        sim.SetExeName("setup");
    }

protected:
    fs::path m_source;
};

TEST_F(InstallerStart, InstallsEvenWhileACopyRuns) {
    sim.AddWindow(CONFIG_DIALOG_CAPTION);
    sim.QueueClick(IDC_ACCEPT);
    // A string first: GCC 12 warns of an overlapping copy, falsely, where a literal is put
    // before a temporary string.
    EXPECT_EQ(Start(std::string("\"") + m_source.string() + "\" /s"), 0);
    EXPECT_EQ(ReadBytes(InstalledFile()), Bytes(5000, 0x5A));
    ASSERT_EQ(sim.Dialogs().size(), 1u);
    EXPECT_EQ(sim.Dialogs()[0].resourceId, 131);
    EXPECT_EQ(MessageTexts(sim), std::vector<std::string>{INSTALL_COMPLETE_TEXT});
    EXPECT_EQ(sim.FirstCall(Op::FindWindowA), SimDesktop::npos);
}

TEST_F(InstallerStart, ProductNameOrNoExeInTheLineIsNoInstallerStart) {
    struct Case {
        const char* exeName;
        const char* line;
    };
    for (const Case& c : {Case{"Velvet Tide", "\"Velvet Tide.exe\" /p"}, Case{"VELVET tide", "velvet.exe /p"},
                          Case{"setup", "setup /p"}}) {
        SCOPED_TRACE(c.line);
        sim.SetExeName(c.exeName);
        EXPECT_EQ(Start(c.line), 0);
        EXPECT_FALSE(DialogOpened());  // the tail decided: preview
    }
    EXPECT_FALSE(fs::exists(InstalledFile()));
}

// ---- the installed-file path, as the help window shows it ----

std::string HelpTextShown(SimDesktop& desktop) {
    std::string shown;
    desktop.SetExeName("Velvet Tide");
    desktop.SetCommandLine("velvet /c");
    desktop.QueueClick(IDC_HELP_BUTTON);
    desktop.QueueInspect([&](SimDesktop& s) { shown = s.ControlText(IDC_HELP_TEXT); });
    desktop.QueueEscape();
    desktop.QueueEscape();
    EXPECT_EQ(sim::RunUntilExit([] { RunApplication(); }), 0);
    return shown;
}

TEST_F(StartUp, InstalledPathIsTheSystemDirectoryAndTheFileName) {
    const std::string path = SystemDir().string() + PATH_SEPARATOR + "Velvet Tide.scr";
    EXPECT_EQ(HelpTextShown(sim), std::string(ABOUT_TEXT) + path + DISCLAIMER_TEXT);
}

// A system directory that cannot be read (length 0) or does not fit in the room given leaves
// no installed path (not the file name after a bare separator, a file at the root of the file
// system), and nothing is written past the path's buffer.
TEST_F(StartUp, BadSystemDirectoryGivesNoInstalledPath) {
    const std::string expected = std::string(ABOUT_TEXT) + DISCLAIMER_TEXT;
    {
        SimDesktop desktop;
        desktop.FailAlways(Op::GetSystemDirectoryA);
        EXPECT_EQ(HelpTextShown(desktop), expected);
    }
    {
        SimDesktop desktop;
        desktop.SetSystemDirectory("/" + std::string(280, 's'));
        EXPECT_EQ(HelpTextShown(desktop), expected);
    }
}

TEST_F(StartUp, ReturnsWhenTheDialogCannotOpen) {
    sim.FailNext(Op::DoModal);
    EXPECT_EQ(Start("velvet /c"), -1);
    EXPECT_EQ(AfxGetApp()->m_pMainWnd, nullptr);
}

// What the backends' main() runs: a failure out of the run (an allocation for a huge
// desktop, or anything else thrown) unwinds it, so the switched mode is given back, and ends
// the program with one line and exit code 1; a run that ends as asked keeps its own code.
TEST_F(StartUp, MainsFailureIsOneLineAfterTheModeGoesBack) {
    struct Thrown {};
    struct Case {
        const char* name;
        std::function<void()> fail;
        const char* line;
    };
    const Case cases[] = {
        {"bad_alloc", [] { throw std::bad_alloc(); }, "velvet-tide: std::bad_alloc\n"},
        {"other", [] { throw Thrown(); }, "velvet-tide: unexpected failure\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaverSettings switching = DEFAULT_SETTINGS;
        switching.flags &= ~SETTINGS_DONT_RESIZE;
        ASSERT_TRUE(WriteSettingsFile(SettingsFile().string(), switching));
        SimDesktop desktop;
        desktop.SetExeName("Velvet Tide");
        desktop.SetWindowsDirectory(WindowsDir().string());
        desktop.SetCommandLine("velvet /s");
        g_bSaverStarted = 0;
        desktop.OnCall(Op::StretchDIBits, c.fail);  // the first frame, in the switched mode
        testing::internal::CaptureStderr();
        const int code = RunApplicationFromMain();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        EXPECT_EQ(code, 1);
        EXPECT_EQ(desktop.ModeChanges().size(), 2u) << "switched, and given back";
        EXPECT_EQ(desktop.CurrentMode(), (sim::ScreenMode{1024, 768, 32}));
    }
}

}  // namespace
}  // namespace vt::test
