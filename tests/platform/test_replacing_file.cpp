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
    std::set<std::string> Entries(const fs::path& sub = {}) const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(m_dir / sub)) {
            const fs::path name = sub / e.path().filename();
            names.insert(name.string());
            if (fs::is_directory(e.symlink_status())) names.merge(Entries(name));
        }
        return names;
    }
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

}  // namespace
}  // namespace vt
