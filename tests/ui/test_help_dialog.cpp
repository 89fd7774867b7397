// The help window: its text with the installed file's path inside the delete command, and a
// text that cannot be changed.
#include <gtest/gtest.h>

#include <string>

#include "ui/dialog_templates.h"
#include "support/app_test_support.h"
#include "ui/help_dialog.h"
#include "ui/help_texts.h"

namespace vt::test {
namespace {

// Checks the help text first as a plain string and then in a simulated window. SetHelpText joins
// the about text, this path and the disclaimer into m_text, and the HelpText tests examine that
// result and its two constant parts without opening anything. The HelpWindow tests queue user
// actions on the simulated desktop before calling DoModal, then look at the edit control while the
// dialog is running.
const std::string PATH = "C:\\WINDOWS\\SYSTEM\\Velvet Tide.scr";

// Ends each entry with CRLF, so an empty entry gives a blank line: {"", "Disclaimer:"} becomes
// "\r\n" followed by "Disclaimer:\r\n".
std::string Lines(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) text += std::string(line) + "\r\n";
    return text;
}

TEST(HelpText, HeadingsStepsAndCommandAroundThePath) {
    HelpDialog help;
    help.SetHelpText(PATH.c_str());
    const std::string& t = help.m_text;
    EXPECT_EQ(t, std::string(ABOUT_TEXT) + PATH + DISCLAIMER_TEXT);

    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(t.rfind("About Velvet Tide:\r\n    ", 0), 0u);
    const std::string uninstall = Lines({"", "Uninstallation instructions:"});
    const std::string steps = Lines({"        1) Exit Velvet Tide config",
                                     "        2) Click \"Start\", \"Run...\""
                                     , "        3) Type exactly:"});
    // Runs on past the closing quote into the disclaimer heading and its indent, so the joint
    // between path and disclaimer is covered too.
    const std::string command = "            command.com /c del \"" + PATH + "\"\r\n" +
                                Lines({"", "Disclaimer:"}) + "    ";
    const size_t atUninstall = t.find(uninstall);
    const size_t atSteps = t.find(steps);
    const size_t atCommand = t.find(command);
    ASSERT_NE(atUninstall, std::string::npos);
    ASSERT_NE(atSteps, std::string::npos);
    ASSERT_NE(atCommand, std::string::npos);
    EXPECT_LT(atUninstall, atSteps);
    // The command must follow the last step directly, with nothing in between; the uninstall
    // heading only has to come earlier.
    EXPECT_EQ(atSteps + steps.size(), atCommand);
    EXPECT_EQ(t.substr(t.size() - 6), "\r\n\r\n\r\n");
}

TEST(HelpText, EveryLineEndsWithCrLfAndParagraphsAreIndentedByFour) {
    const std::string about = ABOUT_TEXT;
    // The about text: heading, three one-line paragraphs, a blank line, then the uninstall part.
    size_t pos = about.find("\r\n") + 2;
    // At the top of each pass pos is the start of a line. The fifth character must not be a space,
    // which makes the indent exactly four.
    for (int paragraph = 0; paragraph < 3; ++paragraph) {
        SCOPED_TRACE(paragraph);
        EXPECT_EQ(about.compare(pos, 4, "    "), 0);
        EXPECT_NE(about[pos + 4], ' ');
        pos = about.find("\r\n", pos) + 2;
    }
    EXPECT_EQ(about.compare(pos, 2, "\r\n"), 0);
    // Checked in both directions, so neither a lone LF nor a lone CR passes. The index tests come
    // first to keep i - 1 and i + 1 inside the string.
    for (const std::string& text : {std::string(ABOUT_TEXT), std::string(DISCLAIMER_TEXT)}) {
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n') {
                EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at " << i;
            }
            if (text[i] == '\r') {
                EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "bare CR at " << i;
            }
        }
    }
}

class HelpWindow : public DesktopTest {};

TEST_F(HelpWindow, OpensWithTheTextAndNothingSelected) {
    HelpDialog help;
    help.SetHelpText(PATH.c_str());
    // Queued before DoModal because that call returns only once the dialog has closed, when there
    // is no control left to inspect.
    sim.QueueInspect([&](SimDesktop& s) {
        EXPECT_EQ(s.ControlText(IDC_HELP_TEXT), std::string(ABOUT_TEXT) + PATH + DISCLAIMER_TEXT);
        EXPECT_FALSE(s.HasSelection(IDC_HELP_TEXT));
    });
    sim.QueueEscape();
    help.DoModal();
    ASSERT_EQ(sim.Dialogs().size(), 1u);
    EXPECT_EQ(sim.Dialogs()[0].resourceId, 130);
}

TEST_F(HelpWindow, TypingDeletingOrPastingChangesNothing) {
    HelpDialog help;
    help.SetHelpText(PATH.c_str());
    // A copy, so that a handler altering m_text could not shift the expected value along with it.
    const std::string text = help.m_text;
    // Runs after each edit separately, so one change that slipped through cannot be hidden by the
    // next. A modal depth of 1 shows that the help window is still open with no other dialog above
    // it.
    auto unchanged = [&](SimDesktop& s) {
        EXPECT_EQ(s.ControlText(IDC_HELP_TEXT), text);
        EXPECT_EQ(s.ModalDepth(), 1);
    };
    sim.QueueType(IDC_HELP_TEXT, "x");
    sim.QueueInspect(unchanged);
    sim.QueueEdit(IDC_HELP_TEXT, "");  // everything deleted
    sim.QueueInspect(unchanged);
    // Inserts in the middle: the first 20 characters, the new word, then the rest.
    sim.QueueEdit(IDC_HELP_TEXT, text.substr(0, 20) + "pasted" + text.substr(20));
    sim.QueueInspect(unchanged);
    sim.QueueEnter();  // closes it through the framework's OK
    EXPECT_EQ(help.DoModal(), IDOK);
}

}  // namespace
}  // namespace vt::test
