// Replacing a file on Windows, whose rename refuses an existing target: the old file is moved
// aside, the new one put in its place, and the old one put back when that fails. A folder of
// the target's name is refused and left where it was, as on POSIX (whose cases live in
// tests/platform, which the Windows build leaves out). The renames go through a FileSteps
// that can make any one of them fail.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/replacing_file.h"
#include "support/temp_dir.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Each rename logged by what it moves (the temporary file, the target, the old file aside);
// the one numbered `failing` (from 1) fails with EACCES.
class CountedRenames : public FileSteps {
public:
    explicit CountedRenames(int failing) : m_failing(failing) {}
    std::vector<std::string> log;

    int Rename(const std::string& from, const std::string& to) override {
        log.push_back(Kind(from) + " to " + Kind(to));
        if (static_cast<int>(log.size()) == m_failing) return EACCES;
        return FileSteps::Rename(from, to);
    }

private:
    static std::string Kind(const std::string& path) {
        const std::string name = fs::path(path).filename().string();
        if (name.size() > 4 && name.ends_with(".old")) return "aside";
        return name.find(".tmp-") != std::string::npos ? "temp" : "target";
    }
    int m_failing;
};

TEST(Win32Files, AFolderIsNoFileToReplace) {
    test::TempDir dir("vt-win32-files");
    fs::create_directories(dir.Path() / "tide2.ini");
    {
        ReplacingFile file(dir.File("tide2.ini"));
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(file.Error(), EISDIR);
        EXPECT_FALSE(file.Commit());
    }
    EXPECT_TRUE(fs::is_directory(dir.Path() / "tide2.ini"));
    EXPECT_EQ(test::Entries(dir.Path()), std::set<std::string>{"tide2.ini"});
}

// Over an existing file every step is taken; a failing one leaves the old file in its place
// (put back when it had been moved aside already) and nothing else in the folder.
TEST(Win32Files, TheOldFileStaysOrIsPutBack) {
    const std::vector<std::string> all = {"temp to target", "target to aside", "temp to target"};
    const struct {
        const char* what;
        int failing;
        bool committed;
        std::vector<std::string> renames;
    } cases[] = {
        {"no failure", 0, true, all},
        {"the old file cannot be moved aside", 2, false, {all[0], all[1]}},
        {"the new file cannot take its place: put back", 3, false, {all[0], all[1], all[2], "aside to target"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir("vt-win32-files");
        std::ofstream(dir.Path() / "tide2.ini", std::ios::binary) << "old";
        CountedRenames steps(c.failing);
        ReplacingFile file(dir.File("tide2.ini"), {}, &steps);
        ASSERT_TRUE(file.IsOpen());
        std::fputs("new", file.Stream());
        EXPECT_EQ(file.Commit(), c.committed);
        EXPECT_EQ(file.Error(), c.committed ? 0 : EACCES);
        EXPECT_EQ(steps.log, c.renames);
        EXPECT_EQ(Read(dir.Path() / "tide2.ini"), c.committed ? "new" : "old");
        EXPECT_EQ(test::Entries(dir.Path()), std::set<std::string>{"tide2.ini"});
    }
}

// No old file: the first rename is the only one.
TEST(Win32Files, ANewFileTakesOneRename) {
    test::TempDir dir("vt-win32-files");
    CountedRenames steps(0);
    ReplacingFile file(dir.File("tide2.ini"), {}, &steps);
    ASSERT_TRUE(file.IsOpen());
    std::fputs("new", file.Stream());
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(steps.log, std::vector<std::string>{"temp to target"});
    EXPECT_EQ(Read(dir.Path() / "tide2.ini"), "new");
    EXPECT_EQ(test::Entries(dir.Path()), std::set<std::string>{"tide2.ini"});
}

}  // namespace
}  // namespace vt
