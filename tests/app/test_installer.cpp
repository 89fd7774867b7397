// The self-installer: the agreement, the three outcomes, and a copy that either completes or
// leaves the installed saver exactly as it was.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ui/dialog_templates.h"
#include "ui/install_dialog.h"
#include "app/installer.h"
#include "support/app_test_support.h"

namespace vt::test {
namespace {

Bytes SomeExecutable(size_t size, uint8_t seed) {
    Bytes bytes(size);
    uint32_t x = 0x9E3779B9u * (seed + 1u);
    for (uint8_t& b : bytes) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(x >> 24);
    }
    return bytes;
}

class Installer : public DesktopTest {
public:
    Installer() {
        m_source = m_root.Path() / "SETUP.EXE";
        WriteBytes(m_source, SomeExecutable(200'000, 1));  // several copy blocks, an odd tail
    }

    // Runs the installer as start-up hands over to it; returns the exit code.
    int Install(const std::string& target) {
        return sim::RunUntilExit([&] { RunInstaller(m_source.string().c_str(), target.c_str()); });
    }
    int Install() { return Install(InstalledFile().string()); }

    void ExpectOneBox(const char* text, const char* caption) {
        ASSERT_EQ(sim.MessageBoxes().size(), 1u);
        const auto& box = sim.MessageBoxes()[0];
        EXPECT_EQ(box.text, text);
        EXPECT_EQ(box.caption, std::optional<std::string>(caption));
        EXPECT_EQ(box.owner, nullptr);
        EXPECT_EQ(box.type, MB_OK);
    }

    fs::path m_source;
};

TEST_F(Installer, AcceptCopiesTheRunningFileByteForByte) {
    fs::permissions(m_source, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    sim.QueueClick(IDC_ACCEPT);
    EXPECT_EQ(Install(), 0);
    EXPECT_EQ(ReadBytes(InstalledFile()), ReadBytes(m_source));
#ifndef _WIN32
    // A program: installed with the permissions of the file it came from, execute bits too.
    EXPECT_EQ(fs::status(InstalledFile()).permissions() & fs::perms::all,
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
#endif
    ExpectOneBox("Velvet Tide v2.33 installation complete", "Velvet Tide");
    EXPECT_EQ(Listing(SystemDir()), std::vector<std::string>{"Velvet Tide.scr"});
    ASSERT_EQ(sim.Dialogs().size(), 1u);
    EXPECT_EQ(sim.Dialogs()[0].resourceId, 131);
    EXPECT_EQ(sim.Dialogs()[0].parent, nullptr);
}

// Start-up leaves the path empty when there is no system directory: nothing is written
// anywhere (no temporary file in the working folder either), and the user is told.
TEST_F(Installer, NoInstalledPathIsAnError) {
    const auto before = Listing(fs::current_path());
    sim.QueueClick(IDC_ACCEPT);
    EXPECT_EQ(Install(""), 0);
    ExpectOneBox("Unexpected error during installation", "Error");
    EXPECT_EQ(Listing(fs::current_path()), before);
}

TEST_F(Installer, EnterAtOnceInstalls) {
    sim.QueueEnter();
    EXPECT_EQ(Install(), 0);
    EXPECT_EQ(ReadBytes(InstalledFile()), ReadBytes(m_source));
    ExpectOneBox("Velvet Tide v2.33 installation complete", "Velvet Tide");
}

TEST_F(Installer, ReplacesALargerInstalledFileCompletely) {
    WriteBytes(InstalledFile(), SomeExecutable(500'000, 2));
    sim.QueueClick(IDC_ACCEPT);
    EXPECT_EQ(Install(), 0);
    EXPECT_EQ(ReadBytes(InstalledFile()), ReadBytes(m_source));
    EXPECT_EQ(Listing(SystemDir()), std::vector<std::string>{"Velvet Tide.scr"});
}

// Escape and the close box end the dialog with IDCANCEL; closing the agreement is no consent.
TEST_F(Installer, DeclineEscapeAndCloseBoxWriteNothing) {
    const std::vector<std::function<void(SimDesktop&)>> ways = {
        [](SimDesktop& s) { s.QueueClick(IDC_DECLINE); },
        [](SimDesktop& s) { s.QueueEscape(); },
        [](SimDesktop& s) { s.QueueCloseBox(); },
    };
    const Bytes old = SomeExecutable(1000, 3);
    WriteBytes(InstalledFile(), old);
    for (size_t i = 0; i < ways.size(); ++i) {
        SCOPED_TRACE(i);
        SimDesktop desktop;
        ways[i](desktop);
        const int code = sim::RunUntilExit([&] {
            RunInstaller(m_source.string().c_str(), InstalledFile().string().c_str());
        });
        EXPECT_EQ(code, 0);
        ASSERT_EQ(desktop.MessageBoxes().size(), 1u);
        EXPECT_EQ(desktop.MessageBoxes()[0].text, "Velvet Tide v2.33 installation aborted by user.");
        EXPECT_EQ(desktop.MessageBoxes()[0].caption, std::optional<std::string>("Velvet Tide"));
        EXPECT_EQ(ReadBytes(InstalledFile()), old);
        EXPECT_EQ(Listing(SystemDir()), std::vector<std::string>{"Velvet Tide.scr"});
    }
}

TEST_F(Installer, AgreementIsFixedAndOpensUnselected) {
    auto unchanged = [](SimDesktop& s) {
        EXPECT_EQ(s.ControlText(IDC_AGREEMENT), AGREEMENT_TEXT);
        EXPECT_FALSE(s.HasSelection(IDC_AGREEMENT));
        EXPECT_EQ(s.ModalDepth(), 1);
    };
    sim.QueueInspect(unchanged);
    sim.QueueType(IDC_AGREEMENT, "I agree to nothing");
    sim.QueueInspect(unchanged);
    sim.QueueEdit(IDC_AGREEMENT, "");
    sim.QueueInspect(unchanged);
    sim.QueueClick(IDC_DECLINE);
    EXPECT_EQ(Install(), 0);
}

TEST(AgreementText, FourteenCrLfLinesStartingWithTheTitle) {
    const std::string text = AGREEMENT_TEXT;
    EXPECT_EQ(text.rfind("End User License Agreement:\r\n", 0), 0u);
    size_t lines = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') {
            EXPECT_EQ(text[i - 1], '\r');
            ++lines;
        }
    EXPECT_EQ(lines, 14u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    EXPECT_EQ(text.find("\r\n\r\n"), text.find("\r\n", text.find("\r\n") + 2));  // line 3 blank
}

std::vector<std::string> AgreementLines() {
    std::vector<std::string> lines;
    const std::string text = AGREEMENT_TEXT;
    for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

// Lines 7 to 12 are the six numbered rules, between the heading and the blank line before the
// closing remark.
TEST(AgreementText, SixNumberedRulesAfterTheHeading) {
    const std::vector<std::string> lines = AgreementLines();
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5], "Rules of use:");
    for (int rule = 1; rule <= 6; ++rule)
        EXPECT_EQ(lines[5 + rule].rfind(std::to_string(rule) + ") ", 0), 0u) << lines[5 + rule];
    EXPECT_EQ(lines[12], "");
    EXPECT_FALSE(lines[13].empty());
}

// The rules grant what the MIT licence grants, keep its one condition and its disclaimer, and
// forbid nothing: a packaged copy must not show terms the licence doesn't make.
TEST(AgreementText, RulesSayWhatTheLicenceSays) {
    const std::vector<std::string> lines = AgreementLines();
    ASSERT_EQ(lines.size(), 14u);
    std::string rules;
    for (size_t i = 6; i < 12; ++i) rules += lines[i] + "\n";
    EXPECT_NE(lines[3].find("MIT License"), std::string::npos) << lines[3];
    for (const char* says : {"use", "copy", "publish", "give it away", "sell", "change", "merge",
                             "sublicense", "copyright and licence notice", "without warranty",
                             "not liable"})
        EXPECT_NE(rules.find(says), std::string::npos) << "no \"" << says << "\" in\n" << rules;
    for (const char* forbids : {"may not", "must not", "only", "without the"})
        EXPECT_EQ(rules.find(forbids), std::string::npos) << "\"" << forbids << "\" in\n" << rules;
}

// Every failure shows the error box, never "complete", and leaves the system directory as it
// was: an old installed file intact, no new or temporary file.
TEST_F(Installer, FailuresShowTheErrorAndLeaveEverythingAsItWas) {
    struct Case {
        const char* what;
        std::function<std::string(Installer&)> prepare;  // returns the target path
    };
    const Case cases[] = {
        {"source missing", [](Installer& t) { fs::remove(t.m_source); return t.InstalledFile().string(); }},
        {"source unreadable (a directory)",
         [](Installer& t) {
             fs::remove(t.m_source);
             fs::create_directory(t.m_source);
             return t.InstalledFile().string();
         }},
        {"system directory missing", [](Installer& t) { return (t.SystemDir() / "gone" / "Velvet Tide.scr").string(); }},
        {"system directory refuses writing", [](Installer&) { return std::string("/proc/Velvet Tide.scr"); }},
        {"installed name taken by a directory",
         [](Installer& t) {
             fs::remove(t.InstalledFile());
             fs::create_directory(t.InstalledFile());
             return t.InstalledFile().string();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Installer& self = *this;
        fs::remove_all(SystemDir());
        fs::create_directories(SystemDir());
        WriteBytes(m_source, SomeExecutable(200'000, 1));
        const Bytes old = SomeExecutable(3000, 4);
        WriteBytes(InstalledFile(), old);
        const std::string target = c.prepare(self);
        const auto before = Listing(SystemDir());

        SimDesktop desktop;
        desktop.QueueClick(IDC_ACCEPT);
        const int code = sim::RunUntilExit([&] { RunInstaller(m_source.string().c_str(), target.c_str()); });
        EXPECT_EQ(code, 0);
        ASSERT_EQ(desktop.MessageBoxes().size(), 1u);
        EXPECT_EQ(desktop.MessageBoxes()[0].text, "Unexpected error during installation");
        EXPECT_EQ(desktop.MessageBoxes()[0].caption, std::optional<std::string>("Error"));
        EXPECT_EQ(Listing(SystemDir()), before);
        if (fs::is_regular_file(InstalledFile())) {
            EXPECT_EQ(ReadBytes(InstalledFile()), old);
        }
    }
}

// A write that fails half-way (here: the file-size limit, as a full disk would) must not leave
// a truncated saver behind nor report success. Runs in a child process so the limit stays there.
// Windows has no file-size limit to set.
#ifndef _WIN32
TEST_F(Installer, FailedWriteKeepsTheOldFile) {
    const Bytes old = SomeExecutable(3000, 5);
    WriteBytes(InstalledFile(), old);
    auto installUnderLimit = [&] {
            const rlimit limit{64 * 1024, 64 * 1024};  // the source is 200 000 bytes
            std::signal(SIGXFSZ, SIG_IGN);             // a failing write instead of a signal
            setrlimit(RLIMIT_FSIZE, &limit);
            sim.QueueClick(IDC_ACCEPT);
            Install();
            const bool ok = sim.MessageBoxes().size() == 1 &&
                            sim.MessageBoxes()[0].text == "Unexpected error during installation" &&
                            ReadBytes(InstalledFile()) == old &&
                            Listing(SystemDir()) == std::vector<std::string>{"Velvet Tide.scr"};
            std::_Exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(installUnderLimit(), testing::ExitedWithCode(0), "");
}
#endif

#ifndef _WIN32
// A link at the installed name gives way to the copy: the file it names keeps its bytes and
// its mode, a dangling link's file is never made; a pipe at the name is no file to replace.
TEST_F(Installer, ALinkAtTheInstalledNameGivesWay) {
    struct Case {
        const char* what;
        bool namedFileExists;  // the link's file; none: a dangling link
        bool pipe;             // a FIFO at the name instead of a link
        bool installs;
    };
    const Case cases[] = {
        {"a link to a text file", true, false, true},
        {"a dangling link", false, false, true},
        {"a pipe", false, true, false},
    };
    const fs::path elsewhere = m_root.Path() / "elsewhere";
    const Bytes text{'n', 'o', 't', 'e', 's', '\n'};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(SystemDir());
        fs::remove_all(elsewhere);
        fs::create_directories(SystemDir());
        fs::create_directories(elsewhere);
        fs::permissions(m_source, fs::perms(0750));
        const fs::path named = elsewhere / "notes.txt";
        if (c.namedFileExists) {
            WriteBytes(named, text);
            fs::permissions(named, fs::perms(0640));
        }
        if (c.pipe) {
            ASSERT_EQ(mkfifo(InstalledFile().c_str(), 0600), 0);
        } else {
            fs::create_symlink(named, InstalledFile());
        }

        SimDesktop desktop;
        desktop.QueueClick(IDC_ACCEPT);
        EXPECT_EQ(sim::RunUntilExit([&] { RunInstaller(m_source.string().c_str(), InstalledFile().c_str()); }), 0);
        ASSERT_EQ(desktop.MessageBoxes().size(), 1u);
        EXPECT_EQ(desktop.MessageBoxes()[0].text, c.installs ? "Velvet Tide v2.33 installation complete"
                                                              : "Unexpected error during installation");
        if (c.installs) {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(InstalledFile()))) << "the link is still there";
            EXPECT_EQ(ReadBytes(InstalledFile()), ReadBytes(m_source));
            EXPECT_EQ(fs::status(InstalledFile()).permissions() & fs::perms::mask, fs::perms(0750));
        } else {
            EXPECT_TRUE(fs::is_fifo(fs::symlink_status(InstalledFile())));
        }
        EXPECT_EQ(Listing(SystemDir()), std::vector<std::string>{"Velvet Tide.scr"});
        if (c.namedFileExists) {
            EXPECT_EQ(ReadBytes(named), text);
            EXPECT_EQ(fs::status(named).permissions() & fs::perms::mask, fs::perms(0640));
        } else {
            EXPECT_FALSE(fs::exists(fs::symlink_status(named))) << "the dangling link's file was made";
        }
    }
}
#endif

}  // namespace
}  // namespace vt::test
