// velvettide in one Wayland session over time, each case on one sway: a second -root ends at
// once while --background and the window (over a connection handed over in WAYLAND_SOCKET)
// run beside the first; the first draws no more than one frame per refresh and ends on a key
// that no reading takes for Escape or q; and the sway block of the README (saver, screens
// off, back on, lock before sleep) as written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "hack_on_sway.h"

namespace vt::e2e {
namespace {

namespace fs = std::filesystem;

// Frames seen in libwayland's trace of a client (WAYLAND_DEBUG=client): the surface commits it
// sent, the configures it was sent (each drawn at once), and the refreshes it was told of:
// frame callbacks done, told apart by their time (a compositor answers every frame callback
// of one refresh with the same one; those of callbacks replaced come as "discarded").
struct Trace {
    int commits = 0;
    int configures = 0;
    int refreshes = 0;
};

// The digits at `at` in `line` (empty when none).
std::string DigitsAt(const std::string& line, size_t at) {
    size_t end = at;
    while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
    return line.substr(at, end - at);
}

// The digits after the first `marker` in `line` (empty when none).
std::string NumberAfter(const std::string& line, const std::string& marker) {
    const size_t at = line.find(marker);
    return at == std::string::npos ? std::string() : DigitsAt(line, at + marker.size());
}

Trace ReadTrace(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::set<std::string> frameCallbacks, times;
    Trace trace;
    while (std::getline(in, line)) {
        const bool request = line.find(" -> ") != std::string::npos;
        if (request && line.find(" -> wl_surface@") != std::string::npos && line.find(".commit()") != std::string::npos)
            ++trace.commits;
        if (!request && line.find("zwlr_layer_surface_v1@") != std::string::npos &&
            line.find(".configure(") != std::string::npos)
            ++trace.configures;
        if (const std::string made = NumberAfter(line, "(new id wl_callback@"); request && !made.empty()) {
            // Ids come back into use: a sync's callback may take a frame callback's old id.
            if (line.find(".frame(") != std::string::npos)
                frameCallbacks.insert(made);
            else
                frameCallbacks.erase(made);
        }
        const std::string id = NumberAfter(line, "wl_callback@");
        const size_t done = line.find(".done(");
        if (!request && !id.empty() && done != std::string::npos && frameCallbacks.count(id))
            times.insert(DigitsAt(line, done + 6));
    }
    trace.refreshes = static_cast<int>(times.size());
    return trace;
}

TEST(WaylandSession, OneRootPacedEndedByAnyKeyOthersBeside) {
    SwaySession sway({.outputs = {{640, 480}}});
    ASSERT_TRUE(sway.Ok()) << sway.Error();
    TempHome home;
    const std::string trace = (home.Root() / "trace").string();
    Process first = StartHackOnSway(sway, home, {"-root"}, trace, {{"WAYLAND_DEBUG", "client"}});
    ASSERT_EQ(WaitForPlasma(sway, "HEADLESS-1", 640, 480, ScreenPicture{}), "");

    // A second -root (an idle daemon firing twice, a user by hand) ends at once with one line;
    // a wallpaper and a window are no second saver and run beside it.
    const std::string errors = (home.Root() / "second").string();
    Process second = StartHackOnSway(sway, home, {"-root"}, errors);
    Process background = StartHackOnSway(sway, home, {"--background"}, (home.Root() / "background").string());
    // The window through a connection handed over (WAYLAND_SOCKET), as a program that starts
    // us may hand one: the name in WAYLAND_DISPLAY leads nowhere.
    const int handed = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, (sway.RuntimeDir() / sway.WaylandDisplay()).c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(connect(handed, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    Process::Options handedOver;
    for (const auto& variable : sway.ClientEnvironment())
        if (variable.first != "WAYLAND_DISPLAY") handedOver.environment.push_back(variable);
    for (const auto& variable : home.Environment(""))
        if (variable.first != "DISPLAY") handedOver.environment.push_back(variable);
    handedOver.environment.insert(handedOver.environment.end(), {{"WAYLAND_DISPLAY", "wayland-none"},
                                                                 {"WAYLAND_SOCKET", std::to_string(handed)},
                                                                 {"XSCREENSAVER_WINDOW", ""}});
    handedOver.stderrPath = (home.Root() / "window").string();
    handedOver.keepFd = handed;
    Process window({WaylandHackPath()}, handedOver);
    close(handed);
    EXPECT_EQ(second.WaitExit(kExitTimeout), std::optional<int>(0));
    const std::string socket = (sway.RuntimeDir() / sway.WaylandDisplay()).string();
    EXPECT_EQ(ReadText(errors),
              "velvettide: another velvettide -root covers the outputs of '" + socket + "' already: this one ends\n");

    // Paced by the frame callbacks: one commit per refresh at most, over a hundred of them
    // (drawn on every buffer release instead, it commits as fast as it can draw).
    Trace seen;
    WaitUntil([&] { return (seen = ReadTrace(trace)).refreshes >= 100 || seen.commits >= 1000; }, kScreenTimeout,
              milliseconds{100});
    EXPECT_GE(seen.refreshes, 100) << "frame callbacks that came: " << seen.refreshes;
    // Besides: the first commit, which asks for the configure, and a frame for each configure.
    EXPECT_LE(seen.commits, seen.refreshes + seen.configures + 1)
        << seen.commits << " commits in " << seen.refreshes << " refreshes, " << seen.configures << " configures";

    EXPECT_TRUE(first.Running());
    EXPECT_TRUE(background.Running());
    EXPECT_TRUE(window.Running());
    // Any key ends -root: b, whose code no keymap-less reading takes for Escape or q either.
    ASSERT_TRUE(sway.PressPlainKey());
    EXPECT_EQ(first.WaitExit(kExitTimeout), std::optional<int>(0));
    // The other two are still there and end as asked; the window shows once -root is gone.
    EXPECT_TRUE(sway.FindWindow("Velvet Tide"));
    EXPECT_TRUE(background.Running());
    background.Signal(SIGTERM);
    window.Signal(SIGTERM);
    EXPECT_EQ(background.WaitExit(kExitTimeout), std::optional<int>(0));
    EXPECT_EQ(window.WaitExit(kExitTimeout), std::optional<int>(0));
    EXPECT_EQ(ReadText((home.Root() / "background").string()), "");
    EXPECT_EQ(ReadText((home.Root() / "window").string()), "");
}

// The README's block for sway's config, as a user copies it: the code block that starts with
// `exec swayidle`.
std::string ReadmeSwayBlock() {
    std::ifstream in(VT_E2E_README);
    std::string line, block;
    bool inside = false;
    while (std::getline(in, line)) {
        const std::string trimmed = line.substr(std::min(line.find_first_not_of(' '), line.size()));
        if (trimmed.rfind("```", 0) == 0) {
            if (inside) return block;
            continue;
        }
        if (block.empty() && trimmed.rfind("exec swayidle", 0) == 0) inside = true;
        if (inside) block += trimmed + "\n";
    }
    return "";
}

// The README's sway block run as sway runs an `exec` line (sh -c), its timeouts made short,
// with stand-ins on PATH that record what swaymsg and swaylock were asked (sway headless
// cannot power an output off): the saver starts, the screens-off timeout still fires while it
// runs, and a key ends the saver and turns the screens back on.
TEST(WaylandIdleBlock, ReadmeSwayBlockSavesPowersOffResumes) {
    std::string block = ReadmeSwayBlock();
    ASSERT_NE(block, "") << "no `exec swayidle` block in " << VT_E2E_README;
    // 1 s to the saver, 3 s to the screens off.
    int timeouts = 0;
    std::string shortened;
    for (size_t at = 0;;) {
        const size_t found = block.find("timeout ", at);
        const std::string seconds = found == std::string::npos ? "" : DigitsAt(block, found + 8);
        if (seconds.empty()) {
            shortened += block.substr(at);
            break;
        }
        shortened += block.substr(at, found - at) + "timeout " + std::to_string(1 + 2 * timeouts++);
        at = found + 8 + seconds.size();
    }
    ASSERT_EQ(timeouts, 2) << shortened;
    EXPECT_NE(shortened.find("before-sleep 'swaylock"), std::string::npos) << shortened;

    SwaySession sway({.outputs = {{640, 480}}});
    ASSERT_TRUE(sway.Ok()) << sway.Error();
    const std::vector<ScreenPicture> before = WallpaperPictures(sway, {"HEADLESS-1"});
    ASSERT_EQ(before.size(), 1u);
    TempHome home;
    const fs::path bin = home.Root() / "bin", log = home.Root() / "asked";
    fs::create_directories(bin);
    fs::create_symlink(WaylandHackPath(), bin / "velvettide");
    const std::string swaymsg = [] {
        for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"})
            if (fs::exists(fs::path(dir) / "swaymsg")) return (fs::path(dir) / "swaymsg").string();
        return std::string("swaymsg");
    }();
    // The real swaymsg too, and its answer: the block's commands must be ones sway 1.7 takes.
    std::ofstream(bin / "swaymsg") << "#!/bin/sh\n'" << swaymsg << "' \"$@\"\ncode=$?\n"
                                   << "echo \"swaymsg $* -> $code\" >> '" << log.string() << "'\nexit $code\n";
    std::ofstream(bin / "swaylock") << "#!/bin/sh\necho \"swaylock $*\" >> '" << log.string() << "'\n";
    fs::permissions(bin / "swaymsg", fs::perms(0755));
    fs::permissions(bin / "swaylock", fs::perms(0755));

    Process::Options options;
    options.environment = sway.ClientEnvironment();
    for (const auto& variable : home.Environment(""))
        if (variable.first != "DISPLAY") options.environment.push_back(variable);
    const char* path = std::getenv("PATH");
    options.environment.emplace_back("PATH", bin.string() + ":" + (path ? path : "/usr/bin:/bin"));
    options.environment.emplace_back("XSCREENSAVER_WINDOW", "");
    options.stderrPath = (home.Root() / "swayidle.log").string();  // its notes on a missing logind
    Process idle({"sh", "-c", shortened}, options);
    ASSERT_TRUE(idle.Started());

    EXPECT_EQ(WaitForPlasma(sway, "HEADLESS-1", 640, 480, before[0]), "") << "the saver did not start";
    const auto asked = [&](const char* what) { return ReadText(log.string()).find(what) != std::string::npos; };
    const bool off = WaitUntil([&] { return asked("output * dpms off -> 0"); }, kScreenTimeout, milliseconds{100});
    EXPECT_TRUE(off) << "the screens-off timeout did not fire while the saver ran: " << ReadText(log.string());
    // Still the saver after that (had it ended, the wallpaper would stay).
    EXPECT_EQ(WaitForPlasma(sway, "HEADLESS-1", 640, 480, before[0]), "")
        << "the saver ended before the screens went off";

    ASSERT_TRUE(sway.PressPlainKey());
    EXPECT_TRUE(WaitUntil([&] { return asked("output * dpms on -> 0"); }, kScreenTimeout, milliseconds{100}))
        << "no resume: " << ReadText(log.string());
    EXPECT_TRUE(sway.WaitForCapture("HEADLESS-1", [&](const ScreenPicture& p) { return p == before[0]; }))
        << "the saver did not end on the key";
    EXPECT_TRUE(idle.Running()) << "swayidle ended";
}

}  // namespace
}  // namespace vt::e2e
