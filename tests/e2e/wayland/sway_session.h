// A private sway for the end-to-end tests on Wayland: sway 1.7 on its headless backend with the
// pixman renderer, the given outputs, optionally Xwayland; pictures of an output through grim,
// keys through wtype, pointer motion and buttons through vt-test-pointer.
//
// sway refuses to run as root: under root it runs as `nobody`, otherwise as the test's own
// user, in a runtime folder of its own (mode 0700, owned by that user). Wayland clients of any
// user the test is can reach its socket (root passes the folder's mode); Xwayland admits only
// sway's own user, so X clients start through StartAsSessionUser, and whatever they need to
// read or write (the program, a home) is handed over with CopyForSessionUser/GiveToSessionUser.
//
// Typical use:
//     SwaySession sway({.outputs = {{1280, 720}, {800, 600}}, .xwayland = true});
//     ASSERT_TRUE(sway.Ok()) << sway.Error();
//     Process client = sway.StartAsSessionUser({program, "/s"}, env);   // env += ClientEnvironment()
//     auto picture = sway.WaitForCapture("HEADLESS-1", [](const ScreenPicture& p) { ... });
//     sway.PressKey("Escape");
//
// Everything started here (sway, Xwayland, clients started through the session) ends when the
// session goes out of scope, on every path; each child also dies with the test process.
#pragma once

#include "harness.h"
#include "screen_picture.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vt::e2e {

using Environment = std::vector<std::pair<std::string, std::string>>;

// An output as sway lists it: its name, its mode in real pixels, its scale and place in the
// layout (logical coordinates).
struct OutputInfo {
    std::string name;
    int width = 0, height = 0;
    double scale = 1.0;
    int x = 0, y = 0;
    bool operator==(const OutputInfo&) const = default;
};

class SwaySession {
public:
    struct OutputSize {
        int width = 1280, height = 720;
        int scale = 1;
    };
    struct Options {
        // HEADLESS-1, HEADLESS-2, ... side by side from left to right.
        std::vector<OutputSize> outputs{{}};
        // `xwayland enable`: an X display for X clients (XDisplay()).
        bool xwayland = false;
    };

    // Starts sway and waits (generously) until its sockets are there and it lists every output
    // at its size. Ok() tells whether it did; Error() says why not.
    explicit SwaySession(const Options& options);
    ~SwaySession();
    SwaySession(const SwaySession&) = delete;
    SwaySession& operator=(const SwaySession&) = delete;

    bool Ok() const { return m_error.empty(); }
    const std::string& Error() const { return m_error; }
    // True while sway runs.
    bool Running();
    // Ends sway (and its Xwayland) now, as a compositor that goes away: SIGKILL when `hard`.
    void Stop(bool hard = false);

    const std::filesystem::path& RuntimeDir() const { return m_runtimeDir; }
    // The socket's name inside RuntimeDir() ("wayland-1").
    const std::string& WaylandDisplay() const { return m_waylandDisplay; }
    // ":N" of sway's Xwayland, empty without one.
    const std::string& XDisplay() const { return m_xDisplay; }
    // What a client needs: XDG_RUNTIME_DIR, WAYLAND_DISPLAY, SWAYSOCK, and DISPLAY (Xwayland's,
    // or empty so that no other X server is reached by mistake).
    Environment ClientEnvironment() const;

    // The user sway runs as; true when that is not the test's own user (the test runs as root).
    bool SessionUserIsOther() const;
    // A process as sway's user, with ClientEnvironment() and then `environment` over the
    // test's own. Like every Process it is killed when it goes out of scope: declare it after
    // the session.
    Process StartAsSessionUser(const std::vector<std::string>& argv, const Environment& environment = {},
                               const std::string& stderrPath = "");
    // Makes a file or folder (and all below it) sway's user's, so that its clients may write it.
    void GiveToSessionUser(const std::filesystem::path& path) const;
    // A copy of `file` in the runtime folder that sway's user can read and run (the build tree
    // may lie in a folder only the test's user can enter); its path.
    std::string CopyForSessionUser(const std::filesystem::path& file) const;

    // swaymsg; true when sway accepted the command. `reply` gets its output.
    bool Command(const std::string& command, std::string* reply = nullptr);
    // The active outputs, in sway's order; empty when it cannot be asked.
    std::vector<OutputInfo> Outputs();
    // `create_output`, then its mode; the new output's name once sway lists it at that size.
    std::optional<std::string> CreateOutput(int width, int height);
    // `output NAME mode WxH` / `scale S` / `disable`, each waited for until sway lists it so.
    // (sway 1.7's headless outputs on the pixman renderer refuse `disable`: "Failed to commit
    // output" in its log, the output stays; DisableOutput then gives false.)
    bool SetMode(const std::string& output, int width, int height);
    bool SetScale(const std::string& output, int scale);
    bool DisableOutput(const std::string& output);

    // One output's pixels through grim (0x00RRGGBB, depth 24); empty when grim failed.
    std::optional<ScreenPicture> Capture(const std::string& output);
    // Captures until `condition` holds; that picture, or none after `timeout`.
    std::optional<ScreenPicture> WaitForCapture(const std::string& output,
                                                const std::function<bool(const ScreenPicture&)>& condition,
                                                milliseconds timeout = kScreenTimeout);

    // One key by its keysym name ("Escape", "q", "space") through wtype, paced so that the
    // seat's keyboard is there when it arrives (slower with Xwayland). True when wtype
    // succeeded.
    bool PressKey(const std::string& keysym);
    // A key that no reading takes for Escape or q: keysym b, and Linux code 2 (wtype numbers
    // its keys in the order named, from 1, which is Escape's code: `a` goes first, released
    // only, so that b gets 2), for a client that reads codes without a keymap.
    bool PressPlainKey();
    // Relative pointer motion / a button's press and release (Linux code, 272 = left), through
    // vt-test-pointer.
    bool MovePointer(int dx, int dy);
    // To (x, y) of the layout, as OutputInfo places the outputs (from the top left corner).
    bool MovePointerTo(int x, int y);
    bool Click(int button = 272);

    // The content of the window titled `title` (a Wayland or an X window), in layout
    // coordinates, as sway's tree has it; none when sway shows no such window.
    std::optional<WindowGeometry> FindWindow(const std::string& title);

private:
    int RunClientTool(const std::vector<std::string>& argv, std::string* output = nullptr);
    bool WaitForOutputs(const std::function<bool(const std::vector<OutputInfo>&)>& condition);

    std::filesystem::path m_runtimeDir;
    std::string m_waylandDisplay;
    std::string m_swaySocket;
    std::string m_xDisplay;
    std::string m_error;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    Process m_sway;
};

// Path of vt-test-pointer, set by the build.
std::string VirtualPointerPath();

}  // namespace vt::e2e
