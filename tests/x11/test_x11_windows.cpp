// The parts of the X11 window services that need no dialog: the folders the program keeps
// its files in, the command line it reads its role from, the name it knows itself by, and
// (on a private Xvfb) finding another client's window by its name. Everything that draws or
// polls is exercised by the end-to-end tests on Xvfb.
#include <gtest/gtest.h>
// After GoogleTest: Xlib defines None and Status as macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "support/scoped_env.h"
#include "app/role_decision.h"
#include "platform/x11/x11_windows.h"
#include "xvfb_server.h"

extern char** environ;

namespace fs = std::filesystem;

namespace vt {
namespace {

constexpr const char* PRINT_NAMES = "--print-names";

// ---- environment ----

using test::ScopedEnv;

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "vt-x11-XXXXXX").string();
        m_path = mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(m_path); }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

unsigned Mode(const fs::path& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

// ---- folders ----

enum class Folder { Windows, System };

struct FolderCase {
    const char* name;
    Folder folder;
    std::optional<std::string> variable;  // relative to the temp dir when it starts with '@'
    std::string expected;                 // relative to the temp dir
};

class XdgFolderTest : public ::testing::TestWithParam<FolderCase> {};

UINT Ask(X11Windows& win, Folder folder, char* buffer, UINT size) {
    return folder == Folder::Windows ? win.GetWindowsDirectoryA(buffer, size)
                                     : win.GetSystemDirectoryA(buffer, size);
}

const char* VariableOf(Folder folder) {
    return folder == Folder::Windows ? "XDG_CONFIG_HOME" : "XDG_DATA_HOME";
}

// Named at once, made only for a file about to be written into it.
TEST_P(XdgFolderTest, NamesAndMakes) {
    const FolderCase& c = GetParam();
    TempDir temp;
    std::optional<std::string> variable = c.variable;
    if (variable && variable->starts_with('@'))
        variable = (temp.Path() / variable->substr(1)).string();
    ScopedEnv home("HOME", (temp.Path() / "home").string());
    ScopedEnv xdg(VariableOf(c.folder), variable);
    X11Windows win(nullptr, 0, nullptr);

    char buffer[250];
    UINT n = Ask(win, c.folder, buffer, sizeof buffer);
    std::string expected = (temp.Path() / c.expected).string();
    EXPECT_EQ(std::string(buffer), expected);
    EXPECT_EQ(n, expected.size());
    EXPECT_FALSE(fs::exists(temp.Path() / fs::path(c.expected).begin()->string())) << "made by asking";
    EXPECT_EQ(win.MakeFolderFor((expected + "/tide2.ini").c_str()), TRUE);
    EXPECT_TRUE(fs::is_directory(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Folders, XdgFolderTest,
    ::testing::Values(
        FolderCase{"ConfigFromVariable", Folder::Windows, "@cfg", "cfg/velvet-tide"},
        FolderCase{"DataFromVariable", Folder::System, "@data", "data/velvet-tide"},
        FolderCase{"TrailingSlashesDropped", Folder::Windows, "@cfg//", "cfg/velvet-tide"},
        FolderCase{"ConfigDefaultsToHome", Folder::Windows, std::nullopt,
                   "home/.config/velvet-tide"},
        FolderCase{"DataDefaultsToHome", Folder::System, std::nullopt,
                   "home/.local/share/velvet-tide"},
        // A relative value is not a base directory by the XDG rules: it is ignored.
        FolderCase{"RelativeVariableIgnored", Folder::Windows, "relative/cfg",
                   "home/.config/velvet-tide"},
        FolderCase{"EmptyVariableIgnored", Folder::System, "", "home/.local/share/velvet-tide"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XdgFolders, MissingBaseIsMadePrivateAndOurFolderReadable) {
    TempDir temp;
    mode_t old = umask(022);
    ScopedEnv xdg("XDG_CONFIG_HOME", (temp.Path() / "a/b").string());
    X11Windows win(nullptr, 0, nullptr);
    char buffer[250];
    ASSERT_GT(win.GetWindowsDirectoryA(buffer, sizeof buffer), 0u);
    EXPECT_FALSE(fs::exists(temp.Path() / "a"));
    ASSERT_EQ(win.MakeFolderFor((std::string(buffer) + "/tide2.ini").c_str()), TRUE);
    umask(old);
    EXPECT_EQ(Mode(temp.Path() / "a/b"), 0700u);
    EXPECT_EQ(Mode(temp.Path() / "a/b/velvet-tide"), 0755u);
}

TEST(XdgFolders, ABufferTooSmallIsLeftAloneAndToldTheSizeNeeded) {
    TempDir temp;
    ScopedEnv xdg("XDG_DATA_HOME", temp.Path().string());
    X11Windows win(nullptr, 0, nullptr);
    std::string expected = (temp.Path() / "velvet-tide").string();
    auto size = static_cast<UINT>(expected.size() + 1);

    std::vector<char> exact(size + 8, '#');
    EXPECT_EQ(win.GetSystemDirectoryA(exact.data(), size), expected.size());
    EXPECT_EQ(std::string(exact.data()), expected);

    // One byte short: the size needed, the terminating NUL counted, and nothing written.
    std::vector<char> shortBuffer(size + 8, '#');
    EXPECT_EQ(win.GetSystemDirectoryA(shortBuffer.data(), size - 1), size);
    EXPECT_EQ(std::string(shortBuffer.begin(), shortBuffer.end()), std::string(size + 8, '#'));

    EXPECT_EQ(win.GetSystemDirectoryA(nullptr, 0), size);
}

TEST(XdgFolders, AFileInTheWayIsAFailure) {
    TempDir temp;
    std::ofstream(temp.Path() / "velvet-tide") << "not a folder";
    ScopedEnv xdg("XDG_CONFIG_HOME", temp.Path().string());
    X11Windows win(nullptr, 0, nullptr);
    char buffer[250] = "stale";
    EXPECT_EQ(win.GetWindowsDirectoryA(buffer, sizeof buffer), 0u);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(win.MakeFolderFor((temp.Path() / "velvet-tide/tide2.ini").c_str()), FALSE);
}

// Only our two folders are ever made; any other is looked at, never made.
TEST(XdgFolders, MakesNoFolderButOurs) {
    TempDir temp;
    ScopedEnv xdg("XDG_CONFIG_HOME", (temp.Path() / "cfg").string());
    X11Windows win(nullptr, 0, nullptr);
    EXPECT_EQ(win.MakeFolderFor((temp.Path() / "other/tide2.ini").c_str()), FALSE);
    EXPECT_EQ(win.MakeFolderFor((temp.Path() / "cfg/tide2.ini").c_str()), FALSE);
    EXPECT_EQ(win.MakeFolderFor((temp.Path() / "tide2.ini").c_str()), TRUE);  // there already
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path()), fs::directory_iterator()), 0);
}

// ---- finding windows ----

// Windows compares the name without regard to case; a name that differs otherwise, or a
// window that has the name only as its icon's, is no match.
TEST(FindWindow, FindsAnotherClientsWindowByItsNameInAnyCase) {
    static XvfbServer server(64, 48, 24);
    if (!server.Running()) GTEST_SKIP() << "Xvfb is not available";
    Display* other = XOpenDisplay(server.Name().c_str());
    Display* ours = XOpenDisplay(server.Name().c_str());
    ASSERT_TRUE(other && ours);
    const Window window = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 10, 10, 0, 0, 0);
    XStoreName(other, window, "Velvet Tide Setup");
    XSync(other, False);
    {
        X11Windows win(ours, 0, nullptr);
        for (const char* name : {"Velvet Tide Setup", "VELVET TIDE SETUP", "velvet tide setup"})
            EXPECT_EQ(win.FindWindowA(nullptr, name), reinterpret_cast<HWND>(window)) << name;
        for (const char* name : {"Velvet Tide", "Velvet Tide Setup ", "Velvet_Tide Setup"})
            EXPECT_EQ(win.FindWindowA(nullptr, name), nullptr) << name;
        EXPECT_EQ(win.FindWindowA(nullptr, nullptr), nullptr);
    }
    XCloseDisplay(ours);
    XDestroyWindow(other, window);
    XCloseDisplay(other);
}

// ---- command line and executable name ----

std::string RunningFile() { return fs::read_symlink("/proc/self/exe").string(); }

TEST(CommandLine, StartsWithTheRunningFileAndQuotesWhatHasBlanks) {
    std::vector<std::string> args = {"argv0-is-not-used", "/s", "a b", "", "say \"hi\""};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    X11Windows win(nullptr, static_cast<int>(argv.size()), argv.data());

    std::string line = win.GetCommandLineA();
    std::string program = RunningFile();
    ASSERT_EQ(line.substr(0, program.size()), program);
    EXPECT_EQ(line.substr(program.size()), " /s \"a b\" \"\" \"say \\\"hi\\\"\"");
    EXPECT_EQ(ArgumentTail(line).substr(0, 2), "/s");
}

// Runs a copy of this test program at `copy` with `args`; returns what it printed.
std::string RunCopy(const fs::path& copy, const std::vector<std::string>& args) {
    fs::copy_file(RunningFile(), copy, fs::copy_options::overwrite_existing);
    fs::permissions(copy, fs::perms::owner_all);
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<std::string> all = {copy.string(), PRINT_NAMES};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    int spawned = posix_spawn(&child, copy.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    std::string out;
    char chunk[512];
    for (ssize_t n; spawned == 0 && (n = read(pipeFds[0], chunk, sizeof chunk)) > 0;)
        out.append(chunk, static_cast<size_t>(n));
    close(pipeFds[0]);
    if (spawned == 0) waitpid(child, nullptr, 0);
    return out;
}

struct NameCase {
    const char* name;
    const char* file;
    const char* exeName;
};

class ExeNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ExeNameTest, IsTheFileWithoutExtension) {
    TempDir temp;
    fs::path folder = temp.Path() / "with blank";
    fs::create_directories(folder);
    fs::path copy = folder / GetParam().file;
    std::string out = RunCopy(copy, {"/c"});
    std::string expectedLine = "\"" + copy.string() + "\" /c";
    EXPECT_EQ(out, std::string(GetParam().exeName) + "\n" + expectedLine + "\n");
    EXPECT_EQ(ArgumentTail(expectedLine), "/c");
}

INSTANTIATE_TEST_SUITE_P(
    Names, ExeNameTest,
    ::testing::Values(NameCase{"InstalledSaver", "Velvet Tide.scr", "Velvet Tide"},
                      NameCase{"PlainBinary", "velvet-tide", "velvet-tide"},
                      NameCase{"LastDotOnly", "velvet.tide.bin", "velvet.tide"},
                      NameCase{"LeadingDotKept", ".velvet", ".velvet"}),
    [](const auto& info) { return std::string(info.param.name); });

// The copy's side of the name tests: what it knows itself by.
int PrintNames(int argc, char** argv) {
    // argv[1] is the --print-names marker; the copy's own command line is the rest.
    std::vector<char*> rest = {argv[0]};
    rest.insert(rest.end(), argv + 2, argv + argc);
    X11Windows win(nullptr, static_cast<int>(rest.size()), rest.data());
    std::cout << win.GetExeName() << "\n" << win.GetCommandLineA() << "\n";
    return 0;
}

}  // namespace
}  // namespace vt

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], vt::PRINT_NAMES) == 0) return vt::PrintNames(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
