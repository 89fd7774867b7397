// velvettide under the real daemon, XScreenSaver (Debian's xscreensaver 6): a private home
// whose ~/.xscreensaver lists the built hack; -activate shows moving plasma on the screen,
// -deactivate ends the hack within a second, and the daemon says nothing about the hack. And
// in the preview pane of the daemon's settings program, xscreensaver-settings, which runs the
// programs line (--root) with --window-id of its pane added, in a visual of its own choice.
// XScreenSaver will not launch hacks as root, so when the test runs as root the daemon and
// its commands run as the unprivileged uid 65534 (setpriv), in a home that uid owns, with a
// copy of the hack that uid can reach.
#include "hack_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace vt::e2e {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kUnprivileged = 65534;
constexpr int kWidth = 640;
constexpr int kHeight = 480;

class HackUnderDaemon : public HackTest {
protected:
    void SetUp() override {
        ASSERT_FALSE(FindOnPath("xscreensaver").empty())
            << "xscreensaver is not installed (package xscreensaver); scripts/install-deps.sh --tests installs it";
        if (geteuid() == 0) {
            ASSERT_FALSE(FindOnPath("setpriv").empty()) << "setpriv (util-linux) is needed to leave root";
            m_asUser = {"setpriv", "--reuid=" + std::to_string(kUnprivileged),
                        "--regid=" + std::to_string(kUnprivileged), "--clear-groups"};
        }
        char pattern[] = "/tmp/vt-xscreensaver-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        m_home = m_dir / "home";
        m_hack = m_dir / "velvettide";
        fs::create_directory(m_home);
        fs::copy_file(HackPath(), m_hack);
        fs::permissions(m_hack, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
        // Only the listed hack, at once, with nothing else of the daemon's in the way.
        std::ofstream(m_home / ".xscreensaver") << "mode:\t\tone\n"
                                                   "selected:\t0\n"
                                                   "timeout:\t0:30:00\n"
                                                   "lock:\t\tFalse\n"
                                                   "fade:\t\tFalse\n"
                                                   "unfade:\t\tFalse\n"
                                                   "splash:\t\tFalse\n"
                                                   "dpmsEnabled:\tFalse\n"
                                                   "programs:\t"
                                                << m_hack.string() << " --root\t\\n\n";
        if (geteuid() == 0) {
            for (const fs::path& p : {m_dir, m_home, m_home / ".xscreensaver", m_hack})
                ASSERT_EQ(chown(p.c_str(), kUnprivileged, kUnprivileged), 0) << p;
        }
        ASSERT_NO_FATAL_FAILURE(StartServer(m_nScreenWidth, m_nScreenHeight, 24));
    }

    void TearDown() override {
        if (m_daemon.Started() && m_daemon.Running()) {
            Command({"xscreensaver-command", "-exit"});
            if (!m_daemon.WaitExit(milliseconds{5000})) m_daemon.Kill();
        }
        HackTest::TearDown();
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    Process::Options DaemonOptions(const std::string& log) {
        Process::Options options;
        options.environment = {{"DISPLAY", Server().Name()},
                               {"HOME", m_home.string()},
                               {"XDG_CONFIG_HOME", (m_home / ".config").string()},
                               // Our copy of the hack is found by name, as an installed one would be.
                               {"PATH", m_dir.string() + ":/usr/bin:/bin"},
                               {"XSCREENSAVER_WINDOW", ""}};
        options.stderrPath = log;
        options.stdoutPath = log + ".out";
        return options;
    }

    // xscreensaver-command with `arguments`, as the daemon's user; its exit code.
    int Command(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv = m_asUser;
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        Process command(argv, DaemonOptions((m_dir / "command.log").string()));
        if (!command.Started()) return 127;
        return command.WaitExit(milliseconds{15000}).value_or(-1);
    }

    void StartDaemon() {
        std::vector<std::string> argv = m_asUser;
        argv.insert(argv.end(), {"xscreensaver", "-no-splash"});
        m_daemon = Process(argv, DaemonOptions(DaemonLog().string()));
        ASSERT_TRUE(m_daemon.Started()) << "cannot start xscreensaver";
        // Ready once it answers its own command.
        ASSERT_TRUE(WaitUntil([&] { return Command({"xscreensaver-command", "-time"}) == 0; }, kWindowTimeout,
                              milliseconds{100}))
            << "xscreensaver did not come up:\n" << ReadText(DaemonLog());
    }

    // The processes running our copy of the hack.
    std::vector<pid_t> HackProcesses() const {
        std::vector<pid_t> pids;
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const std::string name = entry.path().filename();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            std::error_code error;
            const fs::path exe = fs::read_symlink(entry.path() / "exe", error);
            if (!error && exe == m_hack) pids.push_back(static_cast<pid_t>(std::stoi(name)));
        }
        return pids;
    }

    // Our copy of the hack run with `arguments` as the daemon's user, in its home; its exit code.
    int RunHack(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv = m_asUser;
        argv.push_back(m_hack.string());
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        Process hack(argv, DaemonOptions((m_dir / "hack.log").string()));
        if (!hack.Started()) return 127;
        return hack.WaitExit(milliseconds{15000}).value_or(-1);
    }

    // The plasma fills the screen, from our copy of the hack.
    void ExpectPlasmaShown(const ScreenPicture& desktop) {
        const WindowGeometry screen{0, 0, kWidth, kHeight};
        const auto first = WaitForPicture([&](const ScreenPicture& p) { return PlasmaInside(p, desktop, screen); });
        ASSERT_TRUE(first) << "no plasma on the screen after -activate; the daemon said:\n" << ReadText(DaemonLog());
        const auto later = WaitForPicture(
            [&](const ScreenPicture& p) { return PlasmaInside(p, desktop, screen) && p.raw != first->raw; });
        EXPECT_TRUE(later) << "the plasma does not move";
        ASSERT_FALSE(HackProcesses().empty()) << "the daemon runs no copy of our hack";
    }

    static std::string ReadText(const fs::path& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    fs::path DaemonLog() const { return m_dir / "daemon.log"; }

    std::vector<std::string> m_asUser;
    fs::path m_dir, m_home, m_hack;
    Process m_daemon;
    int m_nScreenWidth = kWidth;
    int m_nScreenHeight = kHeight;
};

TEST_F(HackUnderDaemon, ActivateShowsPlasmaDeactivateEndsIt) {
    const ScreenPicture desktop = Grab();
    ASSERT_NO_FATAL_FAILURE(StartDaemon());
    ASSERT_EQ(Command({"xscreensaver-command", "-activate"}), 0);
    ASSERT_NO_FATAL_FAILURE(ExpectPlasmaShown(desktop));

    ASSERT_EQ(Command({"xscreensaver-command", "-deactivate"}), 0);
    EXPECT_TRUE(WaitUntil([&] { return HackProcesses().empty(); }, milliseconds{1000}))
        << "the hack was still running a second after -deactivate";
    EXPECT_TRUE(WaitUntil([&] { return HackProcesses().empty(); }, kExitTimeout)) << "the hack never ended";

    // The daemon reports a hack that fails, exits abnormally or dies of a signal by its name
    // or path; it says nothing of ours. (Its other lines are about this machine: no system
    // bus, no authentication for the uid it runs as.)
    const std::string log = ReadText(DaemonLog());
    std::cout << "xscreensaver said:\n" << log;
    EXPECT_EQ(log.find("velvettide"), std::string::npos) << log;
}

// The settings program's window is about 1024x660: a screen it fits on, so that its preview
// pane can be read back whole.
class HackInSettingsPreview : public HackUnderDaemon {
protected:
    HackInSettingsPreview() {
        m_nScreenWidth = 1280;
        m_nScreenHeight = 800;
    }
    void TearDown() override {
        if (m_settings.Started() && m_settings.Running()) m_settings.Kill();
        HackUnderDaemon::TearDown();
    }

    // The arguments of a running copy of our hack (empty when none runs).
    std::vector<std::string> HackArguments() const {
        for (pid_t pid : HackProcesses()) {
            std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
            std::vector<std::string> arguments;
            for (std::string argument; std::getline(in, argument, '\0');) arguments.push_back(argument);
            if (!arguments.empty()) return arguments;
        }
        return {};
    }

    Process m_settings;
};

TEST_F(HackInSettingsPreview, ThePaneShowsMovingPlasmaAtItsSize) {
    ASSERT_FALSE(FindOnPath("xscreensaver-settings").empty()) << "xscreensaver-settings is not installed";
    std::vector<std::string> argv = m_asUser;
    argv.push_back("xscreensaver-settings");
    const fs::path log = m_dir / "settings.log";
    m_settings = Process(argv, DaemonOptions(log.string()));
    ASSERT_TRUE(m_settings.Started());

    // It previews the selected (the only) entry at once: our hack, given its pane.
    std::vector<std::string> arguments;
    ASSERT_TRUE(WaitUntil([&] { return (arguments = HackArguments()).size() >= 3; }, kWindowTimeout))
        << "the settings program runs no copy of our hack; it said:\n" << ReadText(log);
    const auto at = std::find(arguments.begin(), arguments.end(), "--window-id");
    ASSERT_TRUE(at != arguments.end() && at + 1 != arguments.end()) << ::testing::PrintToString(arguments);
    EXPECT_NE(std::find(arguments.begin(), arguments.end(), "--root"), arguments.end())
        << "the programs line's --root was not passed: " << ::testing::PrintToString(arguments);
    const Window pane = std::stoul(*(at + 1), nullptr, 0);

    Display* display = Server().Dpy();
    XWindowAttributes attributes{};
    ASSERT_TRUE(WaitUntil(
        [&] { return XGetWindowAttributes(display, pane, &attributes) && attributes.map_state == IsViewable; },
        kWindowTimeout));
    std::cout << "preview pane " << attributes.width << "x" << attributes.height << ", depth " << attributes.depth
              << (attributes.visual == DefaultVisual(display, DefaultScreen(display)) ? ", the default visual"
                                                                                     : ", a visual other than the default")
              << "\n";
    const WindowGeometry whole{0, 0, attributes.width, attributes.height};
    ScreenPicture blank;
    blank.width = attributes.width;
    blank.height = attributes.height;
    blank.raw.assign(static_cast<size_t>(blank.width) * blank.height, 0);
    std::optional<ScreenPicture> first, later;
    WaitUntil(
        [&] {
            auto now = GrabWindow(display, pane, attributes.visual);
            if (!now || !PlasmaInside(*now, blank, whole)) return false;
            if (!first) first = std::move(now);
            else if (now->raw != first->raw) later = std::move(now);
            return later.has_value();
        },
        kScreenTimeout);
    EXPECT_TRUE(later) << "no moving plasma over the whole preview pane; the settings program said:\n"
                       << ReadText(log);

    // Closing the settings program ends the preview, and the hack said nothing on the way.
    m_settings.Signal(SIGTERM);
    EXPECT_TRUE(WaitUntil([&] { return HackProcesses().empty(); }, kExitTimeout)) << "the preview never ended";
    EXPECT_EQ(ReadText(log).find("velvettide"), std::string::npos) << ReadText(log);
}

}  // namespace
}  // namespace vt::e2e

namespace vt::e2e {
namespace {

// --add-to-xscreensaver --only makes the entry the one the daemon runs, by name from PATH as an
// installed hack is: after the daemon's own list in a file without a list, after the user's
// own hacks (one of them disabled) in a file with one; every other line stays.
TEST_F(HackUnderDaemon, AddedWithOnlyIsTheOneTheDaemonRuns) {
    const std::string settings = "timeout:\t0:30:00\nlock:\t\tFalse\nfade:\t\tFalse\nunfade:\t\tFalse\n"
                                 "splash:\t\tFalse\ndpmsEnabled:\tFalse\n";
    for (const std::string list : {"", "programs:\t\\\n  qix --root \\n\\\n  - maze --root \\n\n"}) {
        SCOPED_TRACE(list.empty() ? "no list" : "a list of the user's own");
        std::ofstream(m_home / ".xscreensaver", std::ios::trunc) << settings << list;
        ASSERT_EQ(RunHack({"--add-to-xscreensaver", "--only"}), 0) << ReadText(m_dir / "hack.log");
        const std::string written = ReadText(m_home / ".xscreensaver");
        EXPECT_EQ(written.rfind(settings, 0), 0u) << written;
        EXPECT_NE(written.find("\"Velvet Tide\"  velvettide --root"), std::string::npos) << written;

        const ScreenPicture desktop = Grab();
        ASSERT_NO_FATAL_FAILURE(StartDaemon());
        ASSERT_EQ(Command({"xscreensaver-command", "-activate"}), 0);
        ASSERT_NO_FATAL_FAILURE(ExpectPlasmaShown(desktop));
        ASSERT_EQ(Command({"xscreensaver-command", "-deactivate"}), 0);
        EXPECT_TRUE(WaitUntil([&] { return HackProcesses().empty(); }, kExitTimeout)) << "the hack never ended";
        ASSERT_EQ(Command({"xscreensaver-command", "-exit"}), 0);
        ASSERT_TRUE(m_daemon.WaitExit(kExitTimeout)) << "the daemon did not exit";
    }
    // A file the daemon could not read either is left alone: exit 2, one line that says why.
    const std::string bad = settings + "this is no setting\n";
    std::ofstream(m_home / ".xscreensaver", std::ios::trunc) << bad;
    EXPECT_EQ(RunHack({"--add-to-xscreensaver"}), 2);
    EXPECT_EQ(ReadText(m_home / ".xscreensaver"), bad);
    EXPECT_EQ(ReadText(m_dir / "hack.log"),
              "velvettide: '" + (m_home / ".xscreensaver").string() + "'" +
                  " is not in XScreenSaver's format (line 7 is neither a setting nor a comment): left alone\n");
}

}  // namespace
}  // namespace vt::e2e
