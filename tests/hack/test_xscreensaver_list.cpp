// velvettide --add-to-xscreensaver / --remove-from-xscreensaver: what the entry does to the
// text of ~/.xscreensaver (every line but the list and the settings named stays as it was, a
// second run changes nothing, a removal gives back the file the addition was made to), the
// texts it will not touch, and the file itself: made, replaced keeping its mode, through a link,
// left alone when read-only or unreadable.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "app/hack_options.h"
#include "base/quoted_text.h"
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
// What an addition copies out of DEFAULTS: the programs setting alone, without its leading "*" and
// without its final newline, so that OURS can be appended directly.
const std::string DEFAULT_LIST = "programs:\t\t\t\t\\\n"
                                 "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
                                 "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n";
// Begins with a backslash and a real newline, which continue the line before it, and ends with the
// two characters \n that close an entry. The real newline ending the setting is left to each
// expected text.
const std::string OURS = "\\\n\t\t\t\t\"Velvet Tide\"  velvettide --root\t\t    \\n";

struct ListCase {
    const char* name;
    std::optional<std::string> before;
    bool only;
    std::string after;
    int index;
    std::string removed;  // after --remove-from-xscreensaver
};

std::vector<ListCase> ListCases() {
    using Case = ListCase;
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
    return {std::begin(cases), std::end(cases)};
}

// Adds the case's entry, checks it, and that a second addition changes nothing and a removal
// gives back the case's `removed`.
void ExpectAddedAndRemoved(const ListCase& c) {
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

TEST(XScreenSaverList, AddsTheEntryKeepingEveryOtherLine) {
    for (const ListCase& c : ListCases()) {
        SCOPED_TRACE(c.name);
        ExpectAddedAndRemoved(c);
    }
}

std::string Crlf(const std::string& text) {
    std::string out;
    for (char ch : text) out += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    return out;
}

// A file of CRLF lines keeps them in every line written: the entry's line and its line join,
// `mode:` and `selected:` changed in place or added, the daemon's list copied in, a removal.
// Every case of the table above, its lines ended with CRLF, ends the same way in CRLF; and
// a file whose last line lacks its ending takes the file's.
TEST(XScreenSaverList, KeepsACrlfFilesLineEndings) {
    for (const ListCase& c : ListCases()) {
        if (!c.before || c.before->find('\n') == std::string::npos) continue;  // no ending to keep
        SCOPED_TRACE(c.name);
        ExpectAddedAndRemoved({c.name, Crlf(*c.before), c.only, Crlf(c.after), c.index, Crlf(c.removed)});
    }
    const ListCase more[] = {
        {"no last line ending, --only", "a: 1\r\nlock: False", true,
         "a: 1\r\nlock: False\r\n" + Crlf(DEFAULT_LIST + OURS + "\nmode:\t\tone\nselected:\t2\n"), 2,
         "a: 1\r\nlock: False\r\n" + Crlf(DEFAULT_LIST + "\nmode:\t\trandom\nselected:\t2\n")},
        {"a CRLF list in an LF file", "a: 1\nprograms: qix\\n\\\r\n  maze\\n\r\nb: 2\n", false,
         "a: 1\nprograms: qix\\n\\\r\n  maze\\n" + Crlf(OURS) + "\r\nb: 2\n", 2,
         "a: 1\nprograms: qix\\n\\\r\n  maze\\n\r\nb: 2\n"},
    };
    for (const ListCase& c : more) {
        SCOPED_TRACE(c.name);
        ExpectAddedAndRemoved(c);
    }
}

// selected is a position in the list, so taking out an entry shifts the ones behind it.
TEST(XScreenSaverList, RemovalKeepsTheSelectedHack) {
    // Here a is 0, the entry to remove 1 and b 2. With selected at 2, removal must write 1 to go
    // on meaning b; with 0 nothing moves. If the removed entry itself was chosen, mode one would
    // show whatever slid into its place, so mode becomes random.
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
    // The NUL row gives its length, 14, since a string built from the bare literal would end
    // before the NUL and be a valid text. "*mode" and "mode" count as the same setting, hence
    // twice.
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
        // Removal must refuse the same texts; its wording is not compared.
        EXPECT_FALSE(RemoveFromXScreenSaverList(c.text, change, error));
    }
}

// The list options stand apart from drawing: one action at a time, no value, and --only just with
// the addition.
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
        // For accepted rows says is empty, and an empty string is found in any text, so this line
        // tests only the refusals.
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

// The edit's steps with a clock that a pause moves on instead of waiting, and another program
// that may write the file while it is read or right before the rename.
class Steps : public ListEditSteps {
public:
    int64_t Now() override { return ListEditSteps::Now() + ahead; }
    void Pause() override {
        ++pauses;
        ahead += LIST_FILE_STILL_NS;
        if (whilePaused) whilePaused();
    }
    void Reading() override {
        if (whileRead) whileRead();
    }
    int SyncFile(std::FILE* file) override {
        if (beforeRename) beforeRename();
        return ListEditSteps::SyncFile(file);
    }

    std::function<void()> whileRead, beforeRename, whilePaused;
    int pauses = 0;
    int64_t ahead = 0;  // how far the clock is ahead of the real one
};

class XScreenSaverFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(Defaults()) << DEFAULTS;
        std::filesystem::permissions(m_dir.Path(), std::filesystem::perms(0777));
    }
    std::string Defaults() const { return m_dir.File("XScreenSaver"); }
    std::string User() const { return m_dir.File(".xscreensaver"); }
    ListFileResult Add(const std::string& path, bool only = false) {
        return EditXScreenSaverFile(path, Defaults(), ListAction::Add, only, &m_steps);
    }
    ListFileResult Remove(const std::string& path) {
        return EditXScreenSaverFile(path, Defaults(), ListAction::Remove, false, &m_steps);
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
    Steps m_steps;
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
    EXPECT_EQ(Remove(User()).exitCode, 0);
    EXPECT_EQ(Read(User()).find("velvettide"), std::string::npos);
    EXPECT_EQ(Entries(), 2u);  // no temporary file left
}

// A dotfile kept elsewhere and linked in: the file it names is edited, the link stays.
TEST_F(XScreenSaverFile, ThroughALinkTheNamedFileIsEdited) {
    std::filesystem::create_directory(m_dir.Path() / "dotfiles");
    const std::string real = m_dir.File("dotfiles/xscreensaver");
    Write(real, "programs: qix\\n\n");
    // The link's target is relative, so it has to be resolved from the link's own folder, not from
    // the working directory.
    std::filesystem::create_symlink("dotfiles/xscreensaver", User());
    ASSERT_EQ(Add(User()).exitCode, 0);
    // Renaming a new file over the link's path would have left a plain file here and the real one
    // unedited.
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
        {"a newline in its name", m_dir.File("new\nline"), "lock False\n", 0644, "not in XScreenSaver's format"},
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
            const bool named = r.message.find(Quoted(c.path)) != std::string::npos;
            return r.exitCode == 2 && oneLine && named && r.message.find(c.says) != std::string::npos ? 0 : 1;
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

// Another program writes the file while the edit runs, by a rename over it or in place, right
// before the rename or while the file is read: its write is never lost, the edit is made again
// to what it wrote. One that never stops makes the edit give up (exit 2, one line) and leaves
// the file as that program left it.
TEST_F(XScreenSaverFile, AnotherProgramsWriteIsNeverLost) {
    enum class Way { RenamedOver, InPlace };
    struct Case {
        const char* name;
        ListAction action;
        Way way;
        bool whileRead;  // else right before the rename
        bool forever;    // else once
    };
    const Case cases[] = {
        {"renamed over before the rename", ListAction::Add, Way::RenamedOver, false, false},
        {"written in place before the rename", ListAction::Add, Way::InPlace, false, false},
        {"written in place while read", ListAction::Add, Way::InPlace, true, false},
        {"renamed over while read", ListAction::Add, Way::RenamedOver, true, false},
        {"removal, renamed over before the rename", ListAction::Remove, Way::RenamedOver, false, false},
        {"removal, written in place before the rename", ListAction::Remove, Way::InPlace, false, false},
        {"never stops, renamed over before the rename", ListAction::Add, Way::RenamedOver, false, true},
        {"never stops, in place while read", ListAction::Add, Way::InPlace, true, true},
        {"removal, never stops, in place before the rename", ListAction::Remove, Way::InPlace, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool add = c.action == ListAction::Add;
        const std::string listed = add ? "" : OURS;
        // The other program's k-th text: a setting of its own changed, a line of its own added.
        auto theirs = [&](int k) {
            char mark[16];
            std::snprintf(mark, sizeof mark, "%02d", k);
            return "programs: qix\\n" + listed + "\nlock: True\n# theirs " + mark + "\n";
        };
        Write(User(), "programs: qix\\n" + listed + "\nlock: False\n");
        m_steps = Steps();
        int writes = 0;
        std::string last;
        auto theyWrite = [&] {
            if (!c.forever && writes > 0) return;
            last = theirs(++writes);
            if (c.way == Way::RenamedOver) {
                Write(m_dir.File("theirs.tmp"), last);
                ASSERT_EQ(std::rename(m_dir.File("theirs.tmp").c_str(), User().c_str()), 0);
            } else {
                const int fd = open(User().c_str(), O_WRONLY | O_TRUNC);
                ASSERT_GE(fd, 0);
                ASSERT_EQ(write(fd, last.data(), last.size()), static_cast<ssize_t>(last.size()));
                close(fd);
            }
        };
        (c.whileRead ? m_steps.whileRead : m_steps.beforeRename) = theyWrite;

        const ListFileResult r = add ? Add(User()) : Remove(User());
        EXPECT_EQ(r.message.find('\n'), std::string::npos) << r.message;
        if (c.forever) {
            EXPECT_EQ(r.exitCode, 2) << r.message;
            EXPECT_NE(r.message.find("kept changing"), std::string::npos) << r.message;
            EXPECT_EQ(Read(User()), last);
            EXPECT_LE(m_steps.pauses, LIST_FILE_READS);
        } else {
            EXPECT_EQ(r.exitCode, 0) << r.message;
            EXPECT_EQ(Read(User()), "programs: qix\\n" + std::string(add ? OURS : "") + "\nlock: True\n# theirs 01\n");
        }
        EXPECT_EQ(Entries(), 2u);  // no temporary file left
    }
}

// A file still being written is never edited: one written only a moment ago is read again
// once it has been still for a moment (here a pause of the test's clock, no wait), and so is
// one that changed while it was read (half of it written then, the rest while we wait). One
// left alone for long is edited at once; one whose times lie ahead of the clock once it was
// seen still.
TEST_F(XScreenSaverFile, AFileBeingWrittenIsReadAgainOnceStill) {
    const int64_t HOUR = 3'600'000'000'000;
    const struct {
        const char* name;
        int64_t ahead;
        bool halves;
        int pauses;
    } cases[] = {
        {"written just now", 0, false, 1},
        {"left alone for an hour", HOUR, false, 0},
        {"times an hour ahead of the clock", -HOUR, false, 1},
        {"half written while read, an hour after the last write", HOUR, true, 1},
    };
    const std::string theirs = "lock: True\nprograms: qix\\n\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write(User(), "programs: qix\\n\n");
        m_steps = Steps();
        m_steps.ahead = c.ahead;
        if (c.halves) {
            m_steps.whileRead = [&] {
                if (m_steps.pauses == 0) Write(User(), theirs.substr(0, 4));  // "lock": no setting yet
            };
            m_steps.whilePaused = [&] { Write(User(), theirs); };
        }
        const ListFileResult r = Add(User());
        EXPECT_EQ(r.exitCode, 0) << r.message;
        EXPECT_EQ(m_steps.pauses, c.pauses);
        EXPECT_EQ(Read(User()), (c.halves ? "lock: True\n" : "") + std::string("programs: qix\\n") + OURS + "\n");
    }
}

// A full disk is said as such, and the file stays as it was, whether the new text fits the
// stream's buffer or not. On a small file system of the test's own: as root, in a mount
// namespace of its own (skipped where that is not allowed).
TEST_F(XScreenSaverFile, AFullDiskIsSaidAndTheFileKept) {
    const std::string small = m_dir.File("small");
    std::filesystem::create_directory(small);
    for (const size_t comment : {size_t{0}, size_t{20000}}) {
        SCOPED_TRACE(comment);
        const std::string user = small + "/.xscreensaver";
        const std::string text = std::string(comment, '#') + "\nlock: False\n";
        const int code = [&] {
            const pid_t pid = fork();
            if (pid == 0) {
                if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                    mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
                    _exit(77);
                Write(user, text);
                std::FILE* fill = std::fopen((small + "/fill").c_str(), "wb");
                const std::string block(4096, 'x');
                while (fill && std::fwrite(block.data(), 1, block.size(), fill) == block.size() && std::fflush(fill) == 0) {
                }
                if (fill) std::fclose(fill);
                const ListFileResult r = Add(user);
                const bool says = r.message.find(std::strerror(ENOSPC)) != std::string::npos;
                if (r.exitCode != 2 || !says || Read(user) != text) {
                    std::fprintf(stderr, "exit %d: %s\n", r.exitCode, r.message.c_str());
                    _exit(1);
                }
                _exit(std::distance(std::filesystem::directory_iterator(small), {}) == 2 ? 0 : 2);
            }
            int status = 0;
            return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }();
        if (code == 77) GTEST_SKIP() << "no file system of the test's own can be mounted here";
        EXPECT_EQ(code, 0);
    }
}

}  // namespace
}  // namespace vt::hack
