// Harness for the end-to-end tests: a private Xvfb per test, a private home, the real
// velvet-tide started on that server, input through xdotool, the screen read with XGetImage.
// Everything started here is killed when its owner goes out of scope, and every child also
// dies with the test process (PR_SET_PDEATHSIG), so a test killed by its time-out leaves no
// stray server behind.
#pragma once

#include "screen_picture.h"

#include <X11/Xlib.h>

#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vt::e2e {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Generous: a loaded CI machine runs many of these tests at once.
constexpr milliseconds kWindowTimeout{20000};
constexpr milliseconds kExitTimeout{20000};
constexpr milliseconds kScreenTimeout{20000};

// Polls `condition` until it holds or `timeout` has passed; true when it held.
bool WaitUntil(const std::function<bool()>& condition, milliseconds timeout, milliseconds interval = milliseconds{20});

// The full path of `program` found on PATH, or empty.
std::string FindOnPath(const std::string& program);

// What a /proc file holds; empty or cut short when the process goes while it is read (a
// stream would throw then).
std::string ReadProcText(const std::string& path);

// Whether the process has ended (gone, or a zombie not yet reaped by whoever adopted it).
bool ProcessEnded(pid_t pid);

// The ids of `pid`'s child processes, as /proc lists them (the idle watcher's runs).
std::vector<pid_t> ChildrenOf(pid_t pid);

// A child process. Its environment is the test's own with the given variables replaced.
class Process {
public:
    struct Options {
        std::vector<std::pair<std::string, std::string>> environment;
        std::string stdoutPath;   // empty: inherit
        std::string stderrPath;   // empty: inherit
        int stdoutPipe = -1;      // the write end of a pipe, instead of stdoutPath
        int keepFd = -1;          // one further descriptor the child keeps open
    };

    Process() = default;
    Process(const std::vector<std::string>& argv, const Options& options);
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    ~Process();

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    bool Running();
    // The exit code once the process ended by itself within `timeout`; a death by a signal
    // gives 128 + the signal's number.
    std::optional<int> WaitExit(milliseconds timeout);
    void Signal(int signal);
    // SIGTERM, a short wait, then SIGKILL.
    void Kill();

private:
    bool Reap(bool block);

    pid_t m_pid = -1;
    std::optional<int> m_status;
};

// Runs a short-lived tool to its end and gives its exit code (127 when it could not start).
int RunTool(const std::vector<std::string>& argv, const std::string& display);

// A private Xvfb. The server chooses a free display number itself (-displayfd), so tests can
// run in parallel.
class XServer {
public:
    XServer(int width, int height, int depth);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool Ok() const { return m_display != nullptr; }
    const std::string& Error() const { return m_error; }
    const std::string& Name() const { return m_name; }
    Display* Dpy() const { return m_display; }

    std::pair<int, int> RootSize() const;
    // Gives the root a tiled, many-coloured background, so that "the screen as before" is
    // a picture worth comparing and not a plain black that dark plasma could match.
    void PaintWallpaper() const;
    std::optional<ScreenPicture> Grab() const { return GrabRoot(m_display); }

private:
    Process m_server;
    std::string m_name;
    std::string m_error;
    std::string m_logPath;
    Display* m_display = nullptr;
};

// vt-test-add-modes on the given server, once it reported that the modes are there.
class ModeHelper {
public:
    explicit ModeHelper(const std::string& display);
    bool Ready() const { return m_ready; }

private:
    Process m_process;
    bool m_ready = false;
};

// A temporary home holding HOME, XDG_CONFIG_HOME and XDG_DATA_HOME; removed at the end.
// It lies in $TMPDIR (else /tmp), or in `base` when one is given.
class TempHome {
public:
    explicit TempHome(const std::filesystem::path& base = {});
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::filesystem::path& Root() const { return m_root; }
    std::filesystem::path ConfigHome() const { return m_root / "config"; }
    std::filesystem::path DataHome() const { return m_root / "data"; }
    std::filesystem::path SettingsFile() const { return ConfigHome() / "velvet-tide" / "tide2.ini"; }
    std::filesystem::path InstalledCopy() const { return DataHome() / "velvet-tide" / "Velvet Tide.scr"; }

    std::vector<std::pair<std::string, std::string>> Environment(const std::string& display) const;

private:
    std::filesystem::path m_root;
};

// The settings record as the file holds it: nine little-endian signed 32-bit integers.
using SettingsRecord = std::array<int32_t, 9>;
constexpr SettingsRecord kDefaultSettings{1, 87, 9, 1, 1, 26, 19, 14, 32};
std::vector<uint8_t> SettingsBytes(const SettingsRecord& record);
void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
std::optional<std::vector<uint8_t>> ReadFile(const std::filesystem::path& path);

// Top-level windows.
struct WindowGeometry {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const WindowGeometry&) const = default;
};
// A viewable top-level window whose name (WM_NAME or _NET_WM_NAME) is exactly `name`.
std::optional<Window> FindWindowNamed(Display* display, const std::string& name);
std::optional<Window> WaitForWindow(Display* display, const std::string& name, milliseconds timeout);
std::optional<WindowGeometry> GeometryOf(Display* display, Window window);
// Gives the keyboard focus to `window`, so that xdotool's keys (XTEST) reach it whatever
// the pointer does.
bool FocusWindow(Display* display, Window window);
// The CLIPBOARD selection's text, asked of its owner.
std::optional<std::string> ReadClipboard(Display* display, milliseconds timeout);

// Paths of the programs under test, set by the build.
std::string ProgramPath();
std::string AddModesPath();

}  // namespace vt::e2e
