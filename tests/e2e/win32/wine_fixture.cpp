#include "wine_fixture.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>

namespace vt::e2e {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLoader = "/usr/lib/wine/wine64";
constexpr const char* kWineServer = "/usr/lib/wine/wineserver";
// Making the template (once per build tree, the first test to get there) takes ~15 s alone;
// on a loaded machine with tests waiting for it, much longer.
constexpr milliseconds kPrefixTimeout{240000};
// The ordinary user a root test runs Wine as.
constexpr uid_t kOrdinaryId = 65534;
// What Wine names the running program's processes (the kernel keeps 15 characters).
constexpr const char* kScrProcessName = "Velvet Tide.scr";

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

std::string UserName(uid_t uid) {
    const passwd* entry = getpwuid(uid);
    return entry && entry->pw_name && *entry->pw_name ? entry->pw_name : "user" + std::to_string(uid);
}

}  // namespace

fs::path WineDesktopTest::ScrPath() { return VT_WIN32_PROGRAM; }
fs::path WineDesktopTest::SetupPath() { return ScrPath().parent_path() / "VelvetTideSetup.exe"; }
fs::path WineDesktopTest::PokePath() { return ScrPath().parent_path() / "vt-wine-poke.exe"; }

fs::path WineDesktopTest::AppDataDir() {
    return Prefix() / "drive_c" / "users" / m_strUser / "AppData" / "Roaming";
}

bool WineDesktopTest::WaitForMovingPlasma(int width) {
    std::optional<ScreenPicture> last;
    return WaitForPicture([&](const ScreenPicture& p) {
        const bool moving = p.width == width && last && last->width == width && p.raw != last->raw;
        last = p;
        return moving;
    }).has_value();
}

std::vector<pid_t> WineDesktopTest::ScrProcesses() {
    std::vector<pid_t> found;
    const std::string prefix = "WINEPREFIX=" + Prefix().string() + '\0';
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        if (ReadProcText(entry.path() / "comm") != std::string(kScrProcessName) + "\n" || ProcessEnded(pid))
            continue;
        if (('\0' + ReadProcText(entry.path() / "environ")).find('\0' + prefix) != std::string::npos)
            found.push_back(pid);
    }
    return found;
}

std::vector<std::pair<std::string, std::string>> WineDesktopTest::WineEnvironment() {
    auto environment = Home().Environment(Server().Name());
    environment.emplace_back("WINEPREFIX", Prefix().string());
    environment.emplace_back("WINEDEBUG", "-all");
    // Wine names the Windows user, and so the profile folder, after USER.
    environment.emplace_back("USER", m_strUser);
    environment.emplace_back("LOGNAME", m_strUser);
    // The server's folder of an ordinary user's own (Wine makes it under TMPDIR), gone with
    // the home.
    if (m_bOrdinary) environment.emplace_back("TMPDIR", (Home().Root() / "tmp").string());
    return environment;
}

std::vector<std::string> WineDesktopTest::AsWineUser(std::vector<std::string> argv) const {
    if (!m_bSwitchUser) return argv;
    std::vector<std::string> as{"setpriv", "--reuid=" + std::to_string(m_nUid), "--regid=" + std::to_string(m_nGid),
                                "--clear-groups"};
    as.insert(as.end(), argv.begin(), argv.end());
    return as;
}

// The built programs where the ordinary user can reach them: copies in the home.
fs::path WineDesktopTest::Program(const fs::path& built) {
    return m_bOrdinary ? Home().Root() / "bin" / built.filename() : built;
}

// The home and the prefix become the ordinary user's: all but the files of system32 and
// winsxs, which are hard links to the template's (changing their owner would change the
// template's) and which a standard user may not write on Windows either. The template's
// note of its server folder goes: it names root's.
void WineDesktopTest::PrepareForOrdinaryUser() {
    fs::remove(Prefix() / "wineserver");
    fs::create_directories(Home().Root() / "tmp");
    fs::create_directories(Home().Root() / "bin");
    for (const fs::path& built : {ScrPath(), SetupPath(), PokePath()})
        if (fs::exists(built)) fs::copy_file(built, Program(built), fs::copy_options::overwrite_existing);
    if (!m_bSwitchUser) return;
    const fs::path linked[] = {SystemDir(), WindowsDir() / "winsxs"};
    ASSERT_EQ(lchown(Home().Root().c_str(), m_nUid, m_nGid), 0);
    for (auto it = fs::recursive_directory_iterator(Home().Root()); it != fs::recursive_directory_iterator(); ++it) {
        if (std::find(std::begin(linked), std::end(linked), it->path()) != std::end(linked)) {
            it.disable_recursion_pending();
            continue;
        }
        ASSERT_EQ(lchown(it->path().c_str(), m_nUid, m_nGid), 0) << it->path();
    }
}

void WineDesktopTest::MakeUserFolders(const fs::path& dir) {
    fs::path made = Home().Root();
    for (const fs::path& part : fs::relative(dir, Home().Root())) {
        made /= part;
        if (!fs::exists(made)) {
            fs::create_directory(made);
            if (m_bSwitchUser) {
                ASSERT_EQ(lchown(made.c_str(), m_nUid, m_nGid), 0) << made;
            }
        }
    }
}

void WineDesktopTest::WriteUserFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    ASSERT_NO_FATAL_FAILURE(MakeUserFolders(path.parent_path()));
    WriteFile(path, bytes);
    if (m_bSwitchUser) {
        ASSERT_EQ(lchown(path.c_str(), m_nUid, m_nGid), 0) << path;
    }
}

void WineDesktopTest::StartWine(int width, int height, int depth, WineUser user) {
    ASSERT_TRUE(fs::exists(kLoader)) << kLoader << " is missing (package wine64)";
    ASSERT_TRUE(fs::exists(ScrPath())) << "the Windows program is not built: " << ScrPath();
    m_bOrdinary = user == WineUser::Ordinary;
    m_bSwitchUser = m_bOrdinary && geteuid() == 0;
    if (m_bSwitchUser) {
        ASSERT_FALSE(FindOnPath("setpriv").empty()) << "setpriv (util-linux) is needed to leave root";
    }
    m_nUid = m_bSwitchUser ? kOrdinaryId : geteuid();
    m_nGid = m_bSwitchUser ? kOrdinaryId : getegid();
    m_strUser = UserName(m_nUid);
    ASSERT_NO_FATAL_FAILURE(StartServer(width, height, depth));
    ASSERT_EQ(RunQuietly({"bash", VT_WINE_PREFIX_SCRIPT, "copy", VT_WINE_ROOT, Prefix().string()}, {},
                         kPrefixTimeout),
              0)
        << "no Wine prefix could be made from the template in " << VT_WINE_ROOT;
    if (m_bOrdinary) {
        ASSERT_NO_FATAL_FAILURE(PrepareForOrdinaryUser());
    }
    // Persistent, so that the session does not linger after each program; gone by itself 30 s
    // after its last program should the test die before its tear-down.
    ASSERT_EQ(RunQuietly(AsWineUser({kWineServer, "-p30"}), WineEnvironment(), kExitTimeout), 0);
    m_bServerStarted = true;
}

void WineDesktopTest::TearDown() {
    if (m_bServerStarted) RunQuietly(AsWineUser({kWineServer, "-k"}), WineEnvironment(), kExitTimeout);
    // Folders a test made read-only would keep an ordinary user from removing the home.
    std::error_code ignored;
    if (m_bOrdinary && !Home().Root().empty())
        for (auto it = fs::recursive_directory_iterator(Home().Root(), ignored); it != fs::recursive_directory_iterator();
             it.increment(ignored))
            if (it->is_directory(ignored) && !it->is_symlink(ignored))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    DesktopTest::TearDown();
}

Process WineDesktopTest::StartScr(const std::vector<std::string>& arguments) {
    return StartWineProgram(ScrPath(), arguments);
}

Process WineDesktopTest::StartWineProgram(const fs::path& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{kLoader, Program(program).string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    Process::Options options;
    options.environment = WineEnvironment();
    Process process(AsWineUser(argv), options);
    EXPECT_TRUE(process.Started()) << "cannot start " << program;
    return process;
}

int WineDesktopTest::Poke(const std::string& action, const std::string& caption) {
    if (!fs::exists(PokePath())) {
        ADD_FAILURE() << "the Windows test tool is not built: " << PokePath();
        return -1;
    }
    Process poke = StartWineProgram(PokePath(), {action, caption});
    return ExpectExit(poke, "vt-wine-poke " + action);
}

}  // namespace vt::e2e
