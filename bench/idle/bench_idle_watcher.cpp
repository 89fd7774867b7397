// vt-bench-idle: what the idle watcher (velvettide --idle) costs while it waits, and how soon
// its run shows, on each desktop it knows: GNOME's mutter, KDE's kwin, sway, and X (Xvfb),
// each headless and private, at 640x480.
//
//   vt-bench-idle [SECONDS] [mutter|kwin|sway|xvfb ...]     (default 60 s, every desktop)
//
// For each desktop: a watcher whose count cannot run out (an hour) waits SECONDS; its CPU
// (user + system, from /proc) and its wake-ups (context switches of all its threads) over that
// time, and its resident memory. Then a watcher of a 2 s count: the time from its idle moment
// (2 s after it sits in its first wait) to its run's start and to the first picture of the
// plasma (pictures are taken as fast as the desktop gives them: mutter's screen cast about
// 70 ms each, the others a few ms), and its memory again right after that run ended (SIGTERM
// to the run; the frames live in the run's process, so the watcher's should not grow).
#include <gtest/gtest.h>

#include "desktop_idle_checks.h"
#include "kwin_session.h"
#include "mutter_session.h"
#include "sway_session.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "hack_on_sway.h"

namespace {

using namespace vt::e2e;

long Ticks(pid_t pid) {
    std::string stat = ReadProcText("/proc/" + std::to_string(pid) + "/stat");
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
}

long StatusField(const std::string& path, const std::string& name) {
    std::istringstream text(ReadProcText(path));
    for (std::string line; std::getline(text, line);)
        if (line.rfind(name + ":", 0) == 0) return std::stol(line.substr(name.size() + 1));
    return 0;
}

long WakeUps(pid_t pid) {
    long sum = 0;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec))
        sum += StatusField(task.path() / "status", "voluntary_ctxt_switches") +
               StatusField(task.path() / "status", "nonvoluntary_ctxt_switches");
    return sum;
}

long RssKiB(pid_t pid) { return StatusField("/proc/" + std::to_string(pid) + "/status", "VmRSS"); }

bool Waiting(pid_t pid, const std::string& stderrPath) {
    std::ifstream in(stderrPath);
    std::string line;
    return std::getline(in, line) && ReadProcText("/proc/" + std::to_string(pid) + "/wchan") == "do_sys_poll";
}

double Since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

void Measure(const char* name, IdleDesktop& desktop, int seconds, const std::string& program = "") {
    TempHome home;
    const std::string err = (home.Root() / "watcher.err").string();
    const std::optional<ScreenPicture> before = StillPicture(desktop);
    if (!before) return (void)std::printf("%s: no still picture of the desktop\n", name);
    {
        Process watcher = StartWatcher(desktop, home, 3600, err, true, program);
        if (!WaitUntil([&] { return Waiting(watcher.Pid(), err); }, kWindowTimeout))
            return (void)std::printf("%s: the watcher did not settle: %s\n", name, ReadProcText(err).c_str());
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const long t0 = Ticks(watcher.Pid()), w0 = WakeUps(watcher.Pid());
        const Clock::time_point start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const long t1 = Ticks(watcher.Pid()), w1 = WakeUps(watcher.Pid());
        const double span = Since(start) / 1000;
        std::printf("%-6s waiting %d s: CPU %.3f%% of a core (%ld ticks), %ld wake-ups (%.2f/s), RSS %ld KiB\n", name,
                    seconds, 100.0 * (t1 - t0) / sysconf(_SC_CLK_TCK) / span, t1 - t0, w1 - w0, (w1 - w0) / span,
                    RssKiB(watcher.Pid()));
        watcher.Signal(SIGTERM);
        watcher.WaitExit(kExitTimeout);
    }
    std::filesystem::remove(err);
    Process watcher = StartWatcher(desktop, home, 2, err, true, program);
    if (!WaitUntil([&] { return Waiting(watcher.Pid(), err); }, kWindowTimeout, milliseconds{1}))
        return (void)std::printf("%s: the watcher did not settle\n", name);
    const Clock::time_point idle = Clock::now() + std::chrono::seconds(2);
    pid_t run = -1;
    WaitUntil([&] { return (run = RunOf(watcher.Pid())) > 0; }, kWindowTimeout, milliseconds{1});
    const double toRun = Since(idle);
    std::string problems = "no run";
    if (run > 0)
        WaitUntil([&] {
            std::optional<ScreenPicture> picture = desktop.capture();
            problems = picture ? PlasmaProblems(*picture, desktop.width, desktop.height, *before) : "no picture";
            return problems.empty();
        }, kScreenTimeout, milliseconds{1});
    const double toFrame = Since(idle);
    const long during = RssKiB(watcher.Pid());
    if (run > 0) kill(run, SIGTERM);
    WaitUntil([&] { return RunOf(watcher.Pid()) < 0; }, kExitTimeout, milliseconds{1});
    std::printf("%-6s idle moment -> run started %.0f ms, -> plasma on screen %.0f ms%s; RSS during the run %ld KiB, "
                "after it %ld KiB\n",
                name, toRun, toFrame, problems.empty() ? "" : (" (" + problems + ")").c_str(), during,
                RssKiB(watcher.Pid()));
    watcher.Signal(SIGTERM);
    watcher.WaitExit(kExitTimeout);
}

Process StartIn(const Environment& session, const std::vector<std::string>& argv, const Environment& env,
                const std::string& err) {
    Process::Options options;
    options.environment = session;
    options.environment.insert(options.environment.end(), env.begin(), env.end());
    options.stderrPath = err;
    return Process(argv, options);
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    std::vector<std::string> desktops(argv + std::min(argc, 2), argv + argc);
    if (desktops.empty()) desktops = {"mutter", "kwin", "sway", "xvfb"};
    for (const std::string& name : desktops) {
        if (name == "mutter") {
            MutterSession mutter(640, 480);
            if (!mutter.Ok()) std::printf("mutter: %s\n", mutter.Error().c_str());
            IdleDesktop desktop{[&](auto& a, auto& e, auto& s) { return mutter.Desktop().StartClient(a, e, s); }, 640, 480,
                                [&] { return mutter.Capture(); }, [&](bool) { return mutter.MovePointer(3, 3); }};
            if (mutter.Ok()) Measure("mutter", desktop, seconds);
        } else if (name == "kwin") {
            KwinSession kwin(640, 480);
            if (!kwin.Ok()) std::printf("kwin: %s\n", kwin.Error().c_str());
            IdleDesktop desktop{[&](auto& a, auto& e, auto& s) { return kwin.Desktop().StartClient(a, e, s); }, 640, 480,
                                [&] { return kwin.Capture(); }, [&](bool) { return kwin.MovePointer(3, 3); }};
            if (kwin.Ok()) Measure("kwin", desktop, seconds);
        } else if (name == "sway") {
            SwaySession sway({.outputs = {{640, 480}}});
            if (!sway.Ok()) {
                std::printf("sway: %s\n", sway.Error().c_str());
                continue;
            }
            const std::string program = sway.CopyForSessionUser(IdleWatcherPath());
            IdleDesktop desktop{[&](const std::vector<std::string>& a, const Environment& e, const std::string& s) {
                                    // The home and its log are sway's user's to write.
                                    for (const auto& [key, value] : e)
                                        if (key == "HOME") sway.GiveToSessionUser(value);
                                    Environment env = e;
                                    env.emplace_back("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
                                    return sway.StartAsSessionUser(a, env, s);
                                },
                                640, 480, [&] { return sway.Capture("HEADLESS-1"); },
                                [&](bool) { return sway.MovePointer(3, 3); }};
            Measure("sway", desktop, seconds, program);
        } else if (name == "xvfb") {
            XServer x(640, 480, 24);
            if (!x.Ok()) {
                std::printf("xvfb: %s\n", x.Error().c_str());
                continue;
            }
            x.PaintWallpaper();
            const Environment session{{"DISPLAY", x.Name()}, {"WAYLAND_DISPLAY", ""},
                                      {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"}};
            IdleDesktop desktop{[&](auto& a, auto& e, auto& s) { return StartIn(session, a, e, s); }, 640, 480,
                                [&] { return x.Grab(); }, [&](bool) { return true; }};
            Measure("xvfb", desktop, seconds);
        }
    }
    return 0;
}
