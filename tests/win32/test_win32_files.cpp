// Replacing a file on Windows, where fopen cannot open a folder: a folder of the target's name
// is refused and left where it was, as on POSIX (whose cases live in tests/platform, which the
// Windows build leaves out).
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "platform/replacing_file.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

TEST(Win32Files, AFolderIsNoFileToReplace) {
    const fs::path dir = fs::temp_directory_path() / "vt-win32-files";
    fs::remove_all(dir);
    fs::create_directories(dir / "tide2.ini");
    {
        ReplacingFile file((dir / "tide2.ini").string());
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(file.Error(), EISDIR);
        EXPECT_FALSE(file.Commit());
    }
    EXPECT_TRUE(fs::is_directory(dir / "tide2.ini"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace vt
