// What replacing a file keeps of the old one: the link that pointed at it, its permissions,
// and a refusal where the user made it read-only.
#include "platform/replacing_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace vt {
namespace {

namespace fs = std::filesystem;

class ReplacingFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() /
                ("vt-replacing-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override {
        fs::permissions(m_dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(m_dir);
    }

    static void Write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }
    static std::string Read(const fs::path& p) {
        std::ifstream in(p);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static bool Replace(const fs::path& p, const std::string& text) {
        ReplacingFile file(p.string());
        if (!file.IsOpen()) return false;
        std::fputs(text.c_str(), file.Stream());
        return file.Commit();
    }

    fs::path m_dir;
};

TEST_F(ReplacingFileTest, ThroughALinkTheLinkedFileIsReplaced) {
    Write(m_dir / "real", "old");
    fs::create_symlink(m_dir / "real", m_dir / "link");
    ASSERT_TRUE(Replace(m_dir / "link", "new"));
    EXPECT_TRUE(fs::is_symlink(m_dir / "link"));
    EXPECT_EQ(Read(m_dir / "real"), "new");
}

TEST_F(ReplacingFileTest, KeepsTheOldFilesPermissions) {
    Write(m_dir / "private", "old");
    fs::permissions(m_dir / "private", fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(Replace(m_dir / "private", "new"));
    EXPECT_EQ(fs::status(m_dir / "private").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Read(m_dir / "private"), "new");
}

TEST_F(ReplacingFileTest, LeavesAReadOnlyFileAlone) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
    Write(m_dir / "locked", "old");
    fs::permissions(m_dir / "locked", fs::perms::owner_read);
    EXPECT_FALSE(Replace(m_dir / "locked", "new"));
    EXPECT_EQ(Read(m_dir / "locked"), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace vt
