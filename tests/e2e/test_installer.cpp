// The self-installer on a real desktop: started as an .exe under another name, it shows the
// agreement and, once accepted, installs a working copy of itself.
#include "e2e_fixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace vt::e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kAgreementCaption = "Installing Velvet Tide";
constexpr const char* kInstallerCaption = "Velvet Tide";  // the outcome's message box

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class Installer : public DesktopTest {
protected:
    // The program as a user downloads it: a lower-case .exe name in a folder of their own.
    fs::path Download() {
        const fs::path setup = Home().Root() / "Downloads" / "setup.exe";
        fs::create_directories(setup.parent_path());
        fs::copy_file(ProgramPath(), setup);
        return setup;
    }

    // Answers the agreement with `key`, then closes the outcome's box; the exit code.
    int Answer(const fs::path& setup, const std::string& key) {
        Process program = StartProgramFile(setup.string(), {});
        const Window agreement = WaitForNamedWindow(kAgreementCaption);
        if (agreement == None) return -1;
        PressKeys(agreement, {key});
        const Window box = WaitForNamedWindow(kInstallerCaption);
        if (box == None) return -1;
        PressKeys(box, {"Return"});
        return ExpectExit(program, "the installer");
    }
};

TEST_F(Installer, AcceptInstallsAnExecutableCopyOfItself) {
    ASSERT_NO_FATAL_FAILURE(StartServer(640, 480, 24));
    const fs::path setup = Download();
    EXPECT_EQ(Answer(setup, "Return"), 0);  // the focus starts on Accept
    ASSERT_TRUE(fs::exists(Home().InstalledCopy())) << "nothing was installed";
    EXPECT_EQ(ReadFile(Home().InstalledCopy()), ReadFile(setup));
    EXPECT_NE(fs::status(Home().InstalledCopy()).permissions() & fs::perms::owner_exec, fs::perms::none)
        << "the installed copy cannot be run";
}

TEST_F(Installer, EscapeInstallsNothing) {
    ASSERT_NO_FATAL_FAILURE(StartServer(640, 480, 16));
    EXPECT_EQ(Answer(Download(), "Escape"), 0);
    EXPECT_FALSE(fs::exists(Home().InstalledCopy()));
}

}  // namespace
}  // namespace vt::e2e
