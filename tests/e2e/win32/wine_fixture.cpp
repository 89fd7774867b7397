#include "wine_fixture.h"

namespace vt::e2e {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLoader = "/usr/lib/wine/wine64";
constexpr const char* kWineServer = "/usr/lib/wine/wineserver";
// Making the template (once per build tree, the first test to get there) takes ~15 s alone;
// on a loaded machine with tests waiting for it, much longer.
constexpr milliseconds kPrefixTimeout{240000};

int RunQuietly(const std::vector<std::string>& argv,
               const std::vector<std::pair<std::string, std::string>>& environment, milliseconds timeout) {
    Process::Options options;
    options.environment = environment;
    // A daemon that keeps the test's output open would hold CTest until it ends.
    options.stdoutPath = "/dev/null";
    options.stderrPath = "/dev/null";
    Process tool(argv, options);
    if (!tool.Started()) return 127;
    const auto code = tool.WaitExit(timeout);
    return code ? *code : -1;
}

}  // namespace

fs::path WineDesktopTest::ScrPath() { return VT_WIN32_PROGRAM; }
fs::path WineDesktopTest::SetupPath() { return ScrPath().parent_path() / "VelvetTideSetup.exe"; }

std::vector<std::pair<std::string, std::string>> WineDesktopTest::WineEnvironment() {
    auto environment = Home().Environment(Server().Name());
    environment.emplace_back("WINEPREFIX", Prefix().string());
    environment.emplace_back("WINEDEBUG", "-all");
    return environment;
}

void WineDesktopTest::StartWine(int width, int height, int depth) {
    ASSERT_TRUE(fs::exists(kLoader)) << kLoader << " is missing (package wine64)";
    ASSERT_TRUE(fs::exists(ScrPath())) << "the Windows program is not built: " << ScrPath();
    ASSERT_NO_FATAL_FAILURE(StartServer(width, height, depth));
    ASSERT_EQ(RunQuietly({"bash", VT_WINE_PREFIX_SCRIPT, "copy", VT_WINE_ROOT, Prefix().string()}, {},
                         kPrefixTimeout),
              0)
        << "no Wine prefix could be made from the template in " << VT_WINE_ROOT;
    // Persistent, so that the session does not linger after each program; gone by itself 30 s
    // after its last program should the test die before its tear-down.
    ASSERT_EQ(RunQuietly({kWineServer, "-p30"}, WineEnvironment(), kExitTimeout), 0);
    m_bServerStarted = true;
}

void WineDesktopTest::TearDown() {
    if (m_bServerStarted) RunQuietly({kWineServer, "-k"}, WineEnvironment(), kExitTimeout);
    DesktopTest::TearDown();
}

Process WineDesktopTest::StartScr(const std::vector<std::string>& arguments) {
    return StartWineProgram(ScrPath(), arguments);
}

Process WineDesktopTest::StartWineProgram(const fs::path& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{kLoader, program.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    Process::Options options;
    options.environment = WineEnvironment();
    Process process(argv, options);
    EXPECT_TRUE(process.Started()) << "cannot start " << program;
    return process;
}

}  // namespace vt::e2e
