// velvettide --add-to-xscreensaver / --remove-from-xscreensaver: what the entry does to the
// text of ~/.xscreensaver (every line but the list and the settings named stays as it was, a
// second run changes nothing, a removal gives back the file the addition was made to), the
// texts it will not touch, and the file itself: made, replaced keeping its mode, through a link,
// left alone when read-only or unreadable.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "app/hack_options.h"
#include "platform/x11/hack/xscreensaver_file.h"
#include "platform/x11/hack/xscreensaver_list.h"
#include "support/temp_dir.h"
#include "support/unprivileged_child.h"

namespace vt::hack {
namespace {

// The daemon's own defaults, in the layout of its app-defaults file.
const std::string DEFAULTS = "! comment \\\n"
                             "*mode:\t\t\trandom\n"
                             "*programs:\t\t\t\t\\\n"
                             "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
                             "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\n"
                             "\n"
                             "*hacks.maze.name: Maze\n";
const std::string DEFAULT_LIST = "programs:\t\t\t\t\\\n"
                                 "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
                                 "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n";
const std::string OURS = "\\\n\t\t\t\t\"Velvet Tide\"  velvettide --root\t\t    \\n";

TEST(XScreenSaverList, AddsTheEntryKeepingEveryOtherLine) {
    struct Case {
        const char* name;
        std::optional<std::string> before;
        bool only;
        std::string after;
        int index;
        std::string removed;  // after --remove-from-xscreensaver
    };
    const std::string mine = "timeout:\t0:10:00\n# mine\n";
    const std::string own = "a: 1\nprograms:\t\\\n  qix --root \\n\\\n  -  pyro --root\\n\nb: 2\n";
    const std::string listed = "programs: qix\\n- GL: \"Mine\" /opt/bin/velvettide -root\\n\n";
    const Case cases[] = {
        // The daemon's list stays: it is the one the daemon would merge in anyway.
        {"no file: the daemon's list", std::nullopt, false, DEFAULT_LIST + OURS + "\n", 2, DEFAULT_LIST + "\n"},
        {"no list: the daemon's list after the settings", mine, false, mine + DEFAULT_LIST + OURS + "\n", 2,
         mine + DEFAULT_LIST + "\n"},
        {"a last line without its newline", "lock:\tFalse", false, "lock:\tFalse\n" + DEFAULT_LIST + OURS + "\n", 2,
         "lock:\tFalse\n" + DEFAULT_LIST + "\n"},
        {"a list of the user's own", own, false,
         "a: 1\nprograms:\t\\\n  qix --root \\n\\\n  -  pyro --root\\n" + OURS + "\nb: 2\n", 2, own},
        {"a last entry without its \\n", "programs: qix --root\n", false, "programs: qix --root\\n" + OURS + "\n", 1,
         "programs: qix --root\\n\n"},
        {"an empty list", "programs:\n", false, "programs:" + OURS + "\n", 0, "programs:\n"},
        {"listed already, by path and disabled", listed, false, listed, 1, "programs: qix\\n\n"},
        {"--only: mode and selected set in place", "mode:\t\trandom\nprograms: qix\\n\nselected:  7\n", true,
         "mode:\t\tone\nprograms: qix\\n" + OURS + "\nselected:  1\n", 1,
         "mode:\t\trandom\nprograms: qix\\n\nselected:  1\n"},
        {"--only: mode and selected added", "programs: qix\\n\n", true,
         "programs: qix\\n" + OURS + "\nmode:\t\tone\nselected:\t1\n", 1,
         "programs: qix\\n\nmode:\t\trandom\nselected:\t1\n"},
        {"--only with no file", std::nullopt, true, DEFAULT_LIST + OURS + "\nmode:\t\tone\nselected:\t2\n", 2,
         DEFAULT_LIST + "\nmode:\t\trandom\nselected:\t2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListChange change;
        std::string error;
        ASSERT_TRUE(AddToXScreenSaverList(c.before, DEFAULTS, c.only, change, error)) << error;
        EXPECT_EQ(change.text, c.after);
        EXPECT_EQ(change.index, c.index);
        EXPECT_EQ(change.changed, !c.before || *c.before != c.after);
        // A second run changes nothing.
        ListChange again;
        ASSERT_TRUE(AddToXScreenSaverList(change.text, DEFAULTS, c.only, again, error)) << error;
        EXPECT_FALSE(again.changed);
        EXPECT_EQ(again.text, change.text);
        ListChange removed;
        ASSERT_TRUE(RemoveFromXScreenSaverList(change.text, removed, error)) << error;
        EXPECT_EQ(removed.text, c.removed);
    }
}

TEST(XScreenSaverList, RemovalKeepsTheSelectedHack) {
    const std::string list = "programs: a\\n\"Velvet Tide\"  velvettide --root\\nb\\n\n";
    struct Case {
        std::string settings, after;
    };
    const Case cases[] = {
        {"mode: one\nselected: 2\n", "mode: one\nselected: 1\n"},        // b is still the one
        {"mode: one\nselected: 0\n", "mode: one\nselected: 0\n"},        // a stays
        {"mode: one\nselected: 1\n", "mode: random\nselected: 1\n"},     // ours: the daemon's default
        {"mode: random\nselected: 1\n", "mode: random\nselected: 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        ListChange change;
        std::string error;
        ASSERT_TRUE(RemoveFromXScreenSaverList(c.settings + list, change, error)) << error;
        EXPECT_EQ(change.text, c.after + "programs: a\\nb\\n\n");
    }
}

TEST(XScreenSaverList, RefusesTextsNotInTheDaemonsFormat) {
    const struct { std::string text, says; } cases[] = {
        {"timeout: 0:10:00\nthis is no setting\n", "line 2 is neither a setting nor a comment"},
        {"two words: x\n", "line 1 is neither"},
        {"programs: a \\n\\", "goes on past the end"},
        {"programs: a\nprograms: b\n", "programs twice"},
        {"mode: one\n*mode: random\n", "mode twice"},
        {std::string("lock: False\n\0\n", 14), "NUL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        ListChange change;
        std::string error;
        EXPECT_FALSE(AddToXScreenSaverList(c.text, DEFAULTS, true, change, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_FALSE(RemoveFromXScreenSaverList(c.text, change, error));
    }
}

TEST(XScreenSaverListOptions, TakeNoDrawingOption) {
    const struct { std::vector<std::string> args; bool ok; const char* says; } cases[] = {
        {{"--add-to-xscreensaver"}, true, ""},
        {{"-add-to-xscreensaver", "-only"}, true, ""},
        {{"--remove-from-xscreensaver"}, true, ""},
        {{"--only"}, false, "--only goes with --add-to-xscreensaver"},
        {{"--remove-from-xscreensaver", "--only"}, false, "--only goes with"},
        {{"--add-to-xscreensaver", "--remove-from-xscreensaver"}, false, "use one"},
        {{"--add-to-xscreensaver", "-root"}, false, "takes no drawing option"},
        {{"--remove-from-xscreensaver", "-fractal"}, false, "takes no drawing option"},
        {{"--add-to-xscreensaver=yes"}, false, "takes no value"},
    };
    for (const auto& c : cases) {
        HackOptions o;
        std::string error;
        EXPECT_EQ(ParseHackOptions(c.args, o, error), c.ok) << c.args[0];
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

class XScreenSaverFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(Defaults()) << DEFAULTS;
        std::filesystem::permissions(m_dir.Path(), std::filesystem::perms(0777));
    }
    std::string Defaults() const { return m_dir.File("XScreenSaver"); }
    std::string User() const { return m_dir.File(".xscreensaver"); }
    ListFileResult Add(const std::string& path, bool only = false) const {
        return EditXScreenSaverFile(path, Defaults(), ListAction::Add, only);
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    static unsigned Mode(const std::string& path) {
        struct stat st;
        return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
    size_t Entries() const {
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(m_dir.Path()), {}));
    }

    vt::test::TempDir m_dir{"vt-xscreensaver-list"};
};

TEST_F(XScreenSaverFile, MadeOrReplacedKeepingItsMode) {
    const ListFileResult made = Add(User());
    ASSERT_EQ(made.exitCode, 0) << made.message;
    EXPECT_EQ(Read(User()), DEFAULT_LIST + OURS + "\n");
    EXPECT_EQ(made.message.find('\n'), std::string::npos);

    Write(User(), "lock: False\n");
    ASSERT_EQ(chmod(User().c_str(), 0600), 0);
    ASSERT_EQ(Add(User(), true).exitCode, 0);
    EXPECT_EQ(Mode(User()), 0600u);
    EXPECT_EQ(Read(User()).rfind("lock: False\n" + DEFAULT_LIST, 0), 0u);
    EXPECT_EQ(EditXScreenSaverFile(User(), Defaults(), ListAction::Remove, false).exitCode, 0);
    EXPECT_EQ(Read(User()).find("velvettide"), std::string::npos);
    EXPECT_EQ(Entries(), 2u);  // no temporary file left
}

// A dotfile kept elsewhere and linked in: the file it names is edited, the link stays.
TEST_F(XScreenSaverFile, ThroughALinkTheNamedFileIsEdited) {
    std::filesystem::create_directory(m_dir.Path() / "dotfiles");
    const std::string real = m_dir.File("dotfiles/xscreensaver");
    Write(real, "programs: qix\\n\n");
    std::filesystem::create_symlink("dotfiles/xscreensaver", User());
    ASSERT_EQ(Add(User()).exitCode, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(User()));
    EXPECT_EQ(Read(real), "programs: qix\\n" + OURS + "\n");
}

TEST_F(XScreenSaverFile, LeftAloneWithExit2WhenItCannotBeDone) {
    std::filesystem::create_directory(m_dir.Path() / "folder");
    struct Case {
        const char* name;
        std::string path, text;
        unsigned mode;
        const char* says;
    };
    const Case cases[] = {
        {"read-only", User(), "lock: False\n", 0444, "Permission denied"},
        {"not the daemon's format", User(), "lock False\n", 0644, "not in XScreenSaver's format"},
        {"unreadable", User(), "lock: False\n", 0200, "cannot read"},
        {"a folder", m_dir.File("folder"), "", 0, "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.text.empty()) {
            Write(c.path, c.text);
            ASSERT_EQ(chmod(c.path.c_str(), c.mode), 0);
        }
        // As an ordinary user: root may read and write any file.
        const int code = vt::test::RunAsOrdinaryUser([&] {
            const ListFileResult r = Add(c.path, true);
            const bool oneLine = r.message.find('\n') == std::string::npos;
            return r.exitCode == 2 && oneLine && r.message.find(c.says) != std::string::npos ? 0 : 1;
        });
        EXPECT_EQ(code, 0);
        if (!c.text.empty()) {
            chmod(c.path.c_str(), 0644);
            EXPECT_EQ(Read(c.path), c.text);
            std::filesystem::remove(c.path);
        }
        EXPECT_EQ(Entries(), 2u);
    }
}

}  // namespace
}  // namespace vt::hack
