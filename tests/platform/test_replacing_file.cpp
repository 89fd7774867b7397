// What replacing a file keeps of the old one: the links that pointed at it (also when the file
// they name is still to be made), its permissions, and a refusal where the user made it
// read-only; and why it failed when it did.
#include "platform/replacing_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"
#include "support/unprivileged_child.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

class ReplacingFileTest : public ::testing::Test {
protected:

    static void Write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }
    static std::string Read(const fs::path& p) {
        std::ifstream in(p);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static bool Replace(const fs::path& p, const std::string& text, int* error = nullptr) {
        ReplacingFile file(p.string());
        bool ok = file.IsOpen();
        if (ok) std::fputs(text.c_str(), file.Stream());
        ok = ok && file.Commit();
        if (error) *error = file.Error();
        return ok;
    }
    // Every name in the folder and its subfolders (links are not followed).
    std::set<std::string> Entries() const { return test::Entries(m_dir); }
    static fs::perms Mode(const fs::path& p) { return fs::status(p).permissions() & fs::perms::mask; }

    test::TempDir m_temp{"vt-replacing"};
    fs::path m_dir = m_temp.Path();
};

// Each case builds links in the folder and writes through `written`; afterwards every link is
// still a link and `holder` holds the new text.
TEST_F(ReplacingFileTest, ReplacesThroughLinksAndKeepsThem) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // link name -> what it holds
        bool oldFile;                                           // "real" exists beforehand
        const char* written;
        const char* holder;
    };
    const std::string abs = m_dir.string();
    const Case cases[] = {
        {"to an existing file", {{"link", abs + "/real"}}, true, "link", "real"},
        {"dangling, absolute", {{"link", abs + "/real"}}, false, "link", "real"},
        {"dangling, relative", {{"link", "real"}}, false, "link", "real"},
        {"chain, dangling at its end", {{"a", "b"}, {"b", "real"}}, false, "a", "real"},
        {"relative to the link's folder", {{"sub/link", "../real"}}, true, "sub/link", "real"},
        {"into another folder", {{"link", "sub/real"}}, false, "link", "sub/real"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "sub");
        if (c.oldFile) Write(m_dir / "real", "old");
        for (const auto& [link, held] : c.links) fs::create_symlink(held, m_dir / link);
        ASSERT_TRUE(Replace(m_dir / c.written, "new"));
        for (const auto& link : c.links) EXPECT_TRUE(fs::is_symlink(m_dir / link.first)) << link.first;
        EXPECT_EQ(Read(m_dir / c.holder), "new");
        for (const std::string& e : Entries()) EXPECT_EQ(e.find(".tmp-"), std::string::npos) << e;
    }
}

TEST_F(ReplacingFileTest, FollowLinksFindsTheEndAndRefusesACircle) {
    fs::create_symlink("b", m_dir / "a");
    fs::create_symlink(m_dir / "c", m_dir / "b");
    int error = -1;
    EXPECT_EQ(ReplacingFile::FollowLinks((m_dir / "a").string(), error), (m_dir / "c").string());
    EXPECT_EQ(error, 0);
    EXPECT_EQ(ReplacingFile::FollowLinks("no-link-here", error), "no-link-here");

    fs::create_symlink("loop2", m_dir / "loop1");
    fs::create_symlink("loop1", m_dir / "loop2");
    ReplacingFile file((m_dir / "loop1").string());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Error(), ELOOP);
    EXPECT_EQ(Entries(), (std::set<std::string>{"a", "b", "loop1", "loop2"}));  // nothing made
}

TEST_F(ReplacingFileTest, KeepsOldModeAndGivesNewOnesTheDefault) {
    const fs::perms modes[] = {fs::perms(0600), fs::perms(0640), fs::perms(0755), fs::perms(0604)};
    for (const fs::perms mode : modes) {
        const fs::path p = m_dir / "kept";
        Write(p, "old");
        fs::permissions(p, mode);
        ASSERT_TRUE(Replace(p, "new")) << std::oct << static_cast<unsigned>(mode);
        EXPECT_EQ(Mode(p), mode);
        EXPECT_EQ(Read(p), "new");
    }
    const mode_t mask = umask(022);
    ASSERT_TRUE(Replace(m_dir / "fresh", "new"));
    umask(mask);
    EXPECT_EQ(Mode(m_dir / "fresh"), fs::perms(0644));
}

TEST_F(ReplacingFileTest, LeavesAReadOnlyFileAloneForAnOrdinaryUser) {
    fs::permissions(m_dir, fs::perms::all);  // so that nobody may make files in it
    Write(m_dir / "locked", "old");
    fs::permissions(m_dir / "locked", fs::perms(0444));
    const fs::path locked = m_dir / "locked";
    EXPECT_EQ(test::RunAsOrdinaryUser([&] {
                  int error = 0;
                  const bool replaced = Replace(locked, "new", &error);
                  return !replaced && error == EACCES ? 0 : 1;
              }),
              0);
    EXPECT_EQ(Read(locked), "old");
    EXPECT_EQ(Mode(locked), fs::perms(0444));
    EXPECT_EQ(Entries(), std::set<std::string>{"locked"});
}

TEST_F(ReplacingFileTest, SaysWhyItFailed) {
    fs::create_directory(m_dir / "folder");
    const struct { const char* name; fs::path path; int error; } cases[] = {
        {"a folder", m_dir / "folder", EISDIR},
        {"no such folder", m_dir / "missing" / "file", ENOENT},
        {"a file as folder", m_dir / "plain" / "file", ENOTDIR},
    };
    Write(m_dir / "plain", "x");
    for (const auto& c : cases) {
        int error = 0;
        EXPECT_FALSE(Replace(c.path, "new", &error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name << ": " << std::strerror(error);
    }
    EXPECT_EQ(Entries(), (std::set<std::string>{"folder", "plain"}));
}

// The steps that reach the disk, as the replacement takes them; each forwards to the real one
// unless it is the step told to fail.
class WatchedSteps : public FileSteps {
public:
    std::vector<std::string> log;
    std::string failing;  // "sync", "rename" or "folder"

    int SyncFile(std::FILE* file) override {
        struct stat st {};
        fstat(fileno(file), &st);  // what the stream has handed to the system by now
        log.push_back("sync " + std::to_string(st.st_size) + " bytes");
        return failing == "sync" ? EIO : FileSteps::SyncFile(file);
    }
    int Rename(const std::string& from, const std::string& to) override {
        log.push_back("rename " + fs::path(from).filename().string().substr(0, 9) + " to " + fs::path(to).filename().string());
        return failing == "rename" ? EXDEV : FileSteps::Rename(from, to);
    }
    int SyncFolderOf(const std::string& file) override {
        log.push_back("sync the folder of " + fs::path(file).filename().string());
        return failing == "folder" ? EINVAL : FileSteps::SyncFolderOf(file);
    }
};

// The new bytes reach the disk before the new file takes the old one's place, and the folder
// after it; a failure before the rename keeps the old file, one after it is no failure.
// Finished first, the file is synced and closed and waits for the commit to move it.
TEST_F(ReplacingFileTest, SyncsTheFileBeforeTheRenameTheFolderAfter) {
    const std::vector<std::string> all = {"sync 3 bytes", "rename kept.tmp- to kept", "sync the folder of kept"};
    const struct {
        const char* failing;
        bool committed;
        size_t steps;  // how many of `all` are taken
        int error;
        bool finishFirst = false;
    } cases[] = {
        {"", true, 3, 0},
        {"sync", false, 1, EIO},
        {"rename", false, 2, EXDEV},
        {"folder", true, 3, 0},
        {"", true, 3, 0, true},
        {"sync", false, 1, EIO, true},
        {"rename", false, 2, EXDEV, true},
    };
    const fs::path p = m_dir / "kept";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("failing: ") + c.failing + (c.finishFirst ? ", finished first" : ""));
        Write(p, "old");
        WatchedSteps steps;
        steps.failing = c.failing;
        ReplacingFile file(p.string(), {}, &steps);
        ASSERT_TRUE(file.IsOpen());
        std::fputs("new", file.Stream());
        if (c.finishFirst) {
            EXPECT_EQ(file.Finish(), c.steps > 1);
            EXPECT_FALSE(file.IsOpen());
            EXPECT_EQ(steps.log, std::vector<std::string>(all.begin(), all.begin() + 1));
            EXPECT_EQ(Read(p), "old");
            EXPECT_EQ(Entries().size(), c.steps > 1 ? 2u : 1u);  // the temporary file waits
        }
        EXPECT_EQ(file.Commit(), c.committed);
        EXPECT_EQ(file.Error(), c.error);
        EXPECT_EQ(steps.log, std::vector<std::string>(all.begin(), all.begin() + c.steps));
        EXPECT_EQ(Read(p), c.committed ? "new" : "old");
        EXPECT_EQ(Entries(), std::set<std::string>{"kept"});
    }
}

// Asked to, a link at the name gives way to the new file; the file it names (or would name)
// is neither written, nor made, nor changed in its mode.
TEST_F(ReplacingFileTest, ReplacesTheLinkItselfWhenAsked) {
    for (const bool dangling : {false, true}) {
        SCOPED_TRACE(dangling ? "dangling" : "to a file");
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "other");
        if (!dangling) {
            Write(m_dir / "other" / "named", "theirs");
            fs::permissions(m_dir / "other" / "named", fs::perms(0600));
        }
        fs::create_symlink("other/named", m_dir / "link");
        ReplacingFile file((m_dir / "link").string(), ReplaceRules{.replaceLink = true});
        ASSERT_TRUE(file.IsOpen());
        EXPECT_EQ(file.Target(), (m_dir / "link").string());
        std::fputs("new", file.Stream());
        ASSERT_TRUE(file.Commit());
        EXPECT_FALSE(fs::is_symlink(m_dir / "link"));
        EXPECT_EQ(Read(m_dir / "link"), "new");
        if (dangling) {
            EXPECT_EQ(Entries(), (std::set<std::string>{"link", "other"}));
        } else {
            EXPECT_EQ(Read(m_dir / "other" / "named"), "theirs");
            EXPECT_EQ(Mode(m_dir / "other" / "named"), fs::perms(0600));
        }
    }
}

// A pipe is never replaced by a file: refused unless the rules say to write it in place, and
// then refused too while nobody reads it (never waited for).
TEST_F(ReplacingFileTest, NeverPutsAFileWhereAPipeWas) {
    const struct { const char* what; ReplaceRules rules; bool throughLink; int error; } cases[] = {
        {"plain rules", {}, false, ENOTSUP},
        {"plain rules, through a link", {}, true, ENOTSUP},
        {"the link itself to go, a pipe at the name", {.replaceLink = true}, false, ENOTSUP},
        {"in place, no reader", {.writeDevicesInPlace = true}, true, ENXIO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        ASSERT_EQ(mkfifo((m_dir / "pipe").c_str(), 0600), 0);
        if (c.throughLink) fs::create_symlink("pipe", m_dir / "link");
        ReplacingFile file((m_dir / (c.throughLink ? "link" : "pipe")).string(), c.rules);
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(file.Error(), c.error);
        EXPECT_TRUE(fs::is_fifo(m_dir / "pipe"));
        EXPECT_EQ(Entries().size(), c.throughLink ? 2u : 1u);
    }
}

}  // namespace
}  // namespace vt
