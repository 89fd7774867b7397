/*
 * Runs a headless sway in a temporary folder and drives it from outside through command-line
 * tools. The constructor writes the config, starts sway, then polls for its sockets, its outputs
 * and, if wanted, its X display; the first step that fails leaves its reason in m_error. Later
 * calls go through RunClientTool, which runs swaymsg, grim, wtype or the pointer tool with the
 * session's environment and collects exit code and output. Since an accepted command need not have
 * taken effect yet, the methods that change outputs poll sway's own list until it shows the
 * change. The destructor stops sway before it removes the folder.
 */
#include "sway_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace vt::e2e {

namespace {

namespace fs = std::filesystem;

// The user sway runs as when the test is root: sway will not run as root.
constexpr uid_t kNobody = 65534;

// A file that is missing or still empty gives "", which the constructor's wait for the X display
// takes as "not yet".
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The first entry of `dir` whose name starts with `prefix` and does not end in ".lock".
std::string FindEntry(const fs::path& dir, const std::string& prefix) {
    // With the error code, a folder that cannot be opened gives an empty loop and so "", rather
    // than an exception.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir, error)) {
        const std::string name = entry.path().filename().string();
        // A Wayland socket has its lock file beside it, "wayland-1.lock" next to "wayland-1", and
        // the folder's order is unspecified, so the lock has to be passed over by name.
        if (name.rfind(prefix, 0) == 0 && !name.ends_with(".lock")) return name;
    }
    return "";
}

// Reads `fd` to its end or until `timeout`.
std::string ReadAll(int fd, milliseconds timeout) {
    std::string data;
    const auto deadline = Clock::now() + timeout;
    char buffer[65536];
    for (;;) {
        // The time left is worked out anew on each pass, so `timeout` bounds the whole read and
        // not each wait for more data.
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        pollfd waiting{fd, POLLIN, 0};
        if (poll(&waiting, 1, static_cast<int>(left)) <= 0) break;
        const ssize_t got = read(fd, buffer, sizeof buffer);
        // 0 means that all writers have closed the pipe, a negative value an error; either way
        // what has come so far is returned.
        if (got <= 0) break;
        data.append(buffer, static_cast<size_t>(got));
    }
    return data;
}

// A binary PPM (P6, maxval 255) as grim writes it.
std::optional<ScreenPicture> ParsePpm(const std::string& data) {
    std::istringstream in(data);
    std::string magic;
    int width = 0, height = 0, maxval = 0;
    in >> magic >> width >> height >> maxval;
    // in.get() takes the single whitespace byte after maxval, so that tellg() stands on the first
    // pixel. Skipping whitespace freely would also eat pixel bytes that happen to look like it.
    // For "P6\n640 480\n255\n" the pixels start at 15.
    if (magic != "P6" || width <= 0 || height <= 0 || maxval != 255 || in.get() == EOF) return std::nullopt;
    const size_t start = static_cast<size_t>(in.tellg());
    const size_t count = static_cast<size_t>(width) * height;
    // Only a bare pointer is passed on below, so a cut-off picture must be refused here: 640x480
    // needs 921600 bytes after the header.
    if (data.size() < start + count * 3) return std::nullopt;
    return PictureOfRgbBytes(width, height, reinterpret_cast<const unsigned char*>(data.data() + start));
}

// `swaymsg -p -t get_outputs`: an "Output NAME 'make model serial'" line per output, then
// indented "Current mode: WxH @ R Hz", "Position: X,Y", "Scale factor: S".
std::vector<OutputInfo> ParseOutputs(const std::string& text) {
    std::vector<OutputInfo> outputs;
    std::istringstream lines(text);
    std::string line;
    bool active = false;
    while (std::getline(lines, line)) {
        if (line.rfind("Output ", 0) == 0) {
            // The flag also covers the indented lines that follow, which would otherwise overwrite
            // the values of the output listed before a disabled one.
            active = line.find("(disabled)") == std::string::npos;
            // 7 is the length of "Output ". In "Output HEADLESS-1 'a b c'" the next blank is at
            // 17, so the name is the 10 characters from 7.
            if (active) outputs.push_back({line.substr(7, line.find(' ', 7) - 7)});
            continue;
        }
        if (!active || outputs.empty()) continue;
        OutputInfo& output = outputs.back();
        // Every line is tried against all three formats; one that does not match leaves its fields
        // as they were. The leading blank in a format matches an indent of any depth.
        std::sscanf(line.c_str(), "  Current mode: %dx%d", &output.width, &output.height);
        std::sscanf(line.c_str(), "  Position: %d,%d", &output.x, &output.y);
        std::sscanf(line.c_str(), "  Scale factor: %lf", &output.scale);
    }
    return outputs;
}

// The object `"key": {...}` last opened before `end` in sway's JSON, as x, y, width, height.
std::optional<WindowGeometry> RectBefore(const std::string& json, size_t end, const std::string& key) {
    // The opening quote is part of the search, so "rect" does not match inside "window_rect".
    const size_t at = json.rfind("\"" + key + "\": {", end);
    if (at == std::string::npos) return std::nullopt;
    WindowGeometry rect;
    auto number = [&](const char* name, int& value) {
        // The 4 stands for the two quotes, the colon and the blank, so for "x" the number starts 5
        // characters on. A field found at or after `end` belongs to something later and is
        // refused.
        const size_t field = json.find(std::string("\"") + name + "\": ", at);
        return field != std::string::npos && field < end &&
               std::sscanf(json.c_str() + field + std::strlen(name) + 4, "%d", &value) == 1;
    };
    if (!number("x", rect.x) || !number("y", rect.y) || !number("width", rect.width) || !number("height", rect.height))
        return std::nullopt;
    return rect;
}

}  // namespace

std::string VirtualPointerPath() { return VT_E2E_VIRTUAL_POINTER; }

SwaySession::SwaySession(const Options& options) {
    const bool root = geteuid() == 0;
    m_uid = root ? kNobody : geteuid();
    m_gid = root ? kNobody : getegid();
    // sway's user must reach its folder: under root not below a TMPDIR that may be 0700.
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(!root && tmp && *tmp ? tmp : "/tmp") + "/vt-sway-XXXXXX";
    // mkdtemp replaces the X's in place, so `pattern` holds the real path from here on.
    if (!mkdtemp(pattern.data())) {
        m_error = "cannot make a runtime folder";
        return;
    }
    m_runtimeDir = pattern;

    std::ostringstream config;
    int x = 0;
    for (size_t i = 0; i < options.outputs.size(); ++i) {
        const OutputSize& output = options.outputs[i];
        config << "output HEADLESS-" << i + 1 << " mode " << output.width << "x" << output.height << "@60Hz pos " << x
               << " 0 scale " << output.scale << "\n";
        // Positions are in logical pixels: a 1280 wide output at scale 2 takes up 640, so the next
        // one starts at x 640.
        x += output.width / output.scale;
    }
    config << "xwayland " << (options.xwayland ? "enable" : "disable") << "\n";
    // sway knows its Xwayland's display only inside; its exec'd commands see it.
    const std::string displayFile = (m_runtimeDir / "x-display").string();
    // The shell writes to another name and then renames it, so the poll at the end of the
    // constructor finds either no file or the whole display name, never half of it.
    if (options.xwayland)
        config << "exec sh -c 'printf %s \"$DISPLAY\" > \"" << displayFile << ".new\" && mv \"" << displayFile
               << ".new\" \"" << displayFile << "\"'\n";
    const fs::path configPath = m_runtimeDir / "config";
    // The temporary stream is closed at the end of this statement, so the config is complete on
    // disk before sway is started.
    std::ofstream(configPath) << config.str();
    chmod(m_runtimeDir.c_str(), 0700);
    // This has to follow the writing of the config, so that the file changes hands together with
    // the folder.
    GiveToSessionUser(m_runtimeDir);

    Process::Options run;
    // WLR_HEADLESS_OUTPUTS must equal the number of "output HEADLESS-n" lines in the config. The
    // two display variables are blanked so that sway does not inherit those of a desktop the test
    // may run in.
    run.environment = {{"XDG_RUNTIME_DIR", m_runtimeDir.string()},
                       {"HOME", m_runtimeDir.string()},
                       {"WLR_BACKENDS", "headless"},
                       {"WLR_HEADLESS_OUTPUTS", std::to_string(options.outputs.size())},
                       {"WLR_LIBINPUT_NO_DEVICES", "1"},
                       {"WLR_RENDERER", "pixman"},
                       {"WAYLAND_DISPLAY", ""},
                       {"DISPLAY", ""}};
    run.stderrPath = (m_runtimeDir / "sway.log").string();
    std::vector<std::string> argv{"sway", "-c", configPath.string()};
    // setpriv executes sway in its own place, so the pid stays the one Process knows. The kernel
    // clears the parent-death signal when a process changes user, which is why setpriv is told to
    // set it.
    if (SessionUserIsOther())
        argv.insert(argv.begin(), {"setpriv", "--reuid=" + std::to_string(m_uid), "--regid=" + std::to_string(m_gid),
                                   "--clear-groups", "--pdeathsig", "SIGKILL"});
    m_sway = Process(argv, run);
    if (!m_sway.Started()) {
        m_error = "cannot start sway (is it installed?)";
        return;
    }

    // The wait also ends when sway exits, so a failed start is reported at once instead of after
    // the full timeout. That is why Running() is asked again below.
    const bool socketsUp = WaitUntil(
        [&] {
            m_waylandDisplay = FindEntry(m_runtimeDir, "wayland-");
            const std::string ipc = FindEntry(m_runtimeDir, "sway-ipc.");
            m_swaySocket = ipc.empty() ? "" : (m_runtimeDir / ipc).string();
            return (!m_waylandDisplay.empty() && !m_swaySocket.empty()) || !m_sway.Running();
        },
        kWindowTimeout);
    if (!socketsUp || !m_sway.Running()) {
        m_error = "sway did not start: " + ReadText(m_runtimeDir / "sway.log");
        return;
    }
    // The sockets can be there before the outputs have their modes. Outputs are compared by
    // position, in real pixels, so the scale plays no part.
    const bool listed = WaitForOutputs([&](const std::vector<OutputInfo>& outputs) {
        if (outputs.size() != options.outputs.size()) return false;
        for (size_t i = 0; i < outputs.size(); ++i)
            if (outputs[i].width != options.outputs[i].width || outputs[i].height != options.outputs[i].height)
                return false;
        return true;
    });
    if (!listed) {
        m_error = "sway does not list its outputs at their sizes";
        return;
    }
    // Each poll assigns m_xDisplay, so the name that ends the wait is already stored.
    if (options.xwayland &&
        !WaitUntil([&] { return !(m_xDisplay = ReadText(m_runtimeDir / "x-display")).empty(); }, kWindowTimeout))
        m_error = "sway named no Xwayland display";
}

SwaySession::~SwaySession() {
    // sway must be gone first, as it could still write into the folder while it is being removed.
    Stop();
    std::error_code ignored;
    if (!m_runtimeDir.empty()) fs::remove_all(m_runtimeDir, ignored);
}

bool SwaySession::Running() { return m_sway.Running(); }

void SwaySession::Stop(bool hard) {
    if (!m_sway.Started()) return;
    // The whole group: sway starts Xwayland through a double fork, so it is no child of ours.
    const pid_t group = m_sway.Pid();
    if (m_sway.Running()) {
        // A negative pid addresses the process group. This relies on Process making its child the
        // leader of its own group.
        kill(-group, hard ? SIGKILL : SIGTERM);
        m_sway.WaitExit(std::chrono::milliseconds{5000});
    }
    m_sway.Kill();
    // Members of the group can outlive sway, so what is left is killed too; with an empty group
    // the call just fails.
    kill(-group, SIGKILL);
}

Environment SwaySession::ClientEnvironment() const {
    return {{"XDG_RUNTIME_DIR", m_runtimeDir.string()},
            {"WAYLAND_DISPLAY", m_waylandDisplay},
            {"SWAYSOCK", m_swaySocket},
            {"DISPLAY", m_xDisplay}};
}

// Under root this compares 65534 with 0; otherwise m_uid was taken from geteuid() and the two are
// equal.
bool SwaySession::SessionUserIsOther() const { return m_uid != geteuid(); }

Process SwaySession::StartAsSessionUser(const std::vector<std::string>& argv, const Environment& environment,
                                        const std::string& stderrPath) {
    Process::Options options;
    options.environment = ClientEnvironment();
    for (const auto& [name, value] : environment) {
        // The session's entry is removed first, so each name occurs once and the caller's value
        // wins: a DISPLAY passed in replaces that of sway's Xwayland.
        std::erase_if(options.environment, [&](const auto& variable) { return variable.first == name; });
        options.environment.emplace_back(name, value);
    }
    options.stderrPath = stderrPath;
    std::vector<std::string> command = argv;
    if (SessionUserIsOther())
        command.insert(command.begin(), {"setpriv", "--reuid=" + std::to_string(m_uid),
                                         "--regid=" + std::to_string(m_gid), "--clear-groups", "--pdeathsig",
                                         "SIGKILL"});
    return Process(command, options);
}

// Does nothing when sway runs as the test's own user. Otherwise the path comes first, then
// everything below it, and the first failure ends the walk without a report. lchown changes a
// symbolic link itself and not the file it points to.
void SwaySession::GiveToSessionUser(const fs::path& path) const {
    if (!SessionUserIsOther()) return;
    std::error_code error;
    if (lchown(path.c_str(), m_uid, m_gid) != 0) return;
    if (!fs::is_directory(path, error)) return;
    for (const auto& entry : fs::recursive_directory_iterator(path, error))
        if (lchown(entry.path().c_str(), m_uid, m_gid) != 0) return;
}

std::string SwaySession::CopyForSessionUser(const fs::path& file) const {
    // The prefix keeps a copy from overwriting the session's own files, such as "config" or
    // "sway.log". Two sources with the same file name share one copy, the later replacing the
    // earlier.
    const fs::path copy = m_runtimeDir / ("run-" + file.filename().string());
    std::error_code error;
    fs::copy_file(file, copy, fs::copy_options::overwrite_existing, error);
    if (error) return "";
    chmod(copy.c_str(), 0755);
    GiveToSessionUser(copy);
    return copy.string();
}

// Runs the tool as the test's own user, not as sway's. Gives its exit code, 127 when the pipe or
// the tool could not be started, and -1 when no exit code came in time.
int SwaySession::RunClientTool(const std::vector<std::string>& argv, std::string* output) {
    Process::Options options;
    options.environment = ClientEnvironment();
    int fds[2] = {-1, -1};
    if (output && pipe2(fds, O_CLOEXEC) != 0) return 127;
    options.stdoutPipe = fds[1];
    Process tool(argv, options);
    // The parent's write end has to be closed before reading, or ReadAll would never see the end
    // of the data and would always wait out its timeout.
    if (fds[1] >= 0) close(fds[1]);
    if (output) {
        *output = tool.Started() ? ReadAll(fds[0], kExitTimeout) : "";
        close(fds[0]);
    }
    if (!tool.Started()) return 127;
    // Waiting comes after reading because a pipe holds only a limited amount, 64 KiB by default on
    // Linux: a tool writing a 900 KB picture would block, and never exit, if nobody read it.
    const std::optional<int> code = tool.WaitExit(kExitTimeout);
    return code ? *code : -1;
}

bool SwaySession::Command(const std::string& command, std::string* reply) {
    std::string text;
    const int code = RunClientTool({"swaymsg", "-s", m_swaySocket, "-p", command}, &text);
    // The reply is handed over on failure as well, so the caller can show what swaymsg printed.
    if (reply) *reply = text;
    return code == 0;
}

std::vector<OutputInfo> SwaySession::Outputs() {
    std::string text;
    if (RunClientTool({"swaymsg", "-s", m_swaySocket, "-p", "-t", "get_outputs"}, &text) != 0) return {};
    return ParseOutputs(text);
}

bool SwaySession::WaitForOutputs(const std::function<bool(const std::vector<OutputInfo>&)>& condition) {
    // Each poll starts a new swaymsg, hence the pause of 50 ms between them.
    return WaitUntil([&] { return condition(Outputs()); }, kWindowTimeout, milliseconds{50});
}

std::optional<std::string> SwaySession::CreateOutput(int width, int height) {
    // create_output is not asked for the new name, so the list is taken before the command and the
    // new output is the one whose name is not in it.
    const std::vector<OutputInfo> before = Outputs();
    if (!Command("create_output")) return std::nullopt;
    std::string name;
    const bool added = WaitForOutputs([&](const std::vector<OutputInfo>& outputs) {
        for (const OutputInfo& output : outputs)
            if (std::none_of(before.begin(), before.end(), [&](const OutputInfo& old) { return old.name == output.name; }))
                name = output.name;
        return !name.empty();
    });
    if (!added || !SetMode(name, width, height)) return std::nullopt;
    return name;
}

bool SwaySession::SetMode(const std::string& output, int width, int height) {
    if (!Command("output " + output + " mode " + std::to_string(width) + "x" + std::to_string(height) + "@60Hz"))
        return false;
    // The exit code only says that the command was accepted; this waits until the list shows the
    // mode.
    return WaitForOutputs([&](const std::vector<OutputInfo>& outputs) {
        return std::any_of(outputs.begin(), outputs.end(), [&](const OutputInfo& o) {
            return o.name == output && o.width == width && o.height == height;
        });
    });
}

bool SwaySession::SetScale(const std::string& output, int scale) {
    if (!Command("output " + output + " scale " + std::to_string(scale))) return false;
    return WaitForOutputs([&](const std::vector<OutputInfo>& outputs) {
        return std::any_of(outputs.begin(), outputs.end(),
                           [&](const OutputInfo& o) { return o.name == output && o.scale == scale; });
    });
}

bool SwaySession::DisableOutput(const std::string& output) {
    if (!Command("output " + output + " disable")) return false;
    return WaitForOutputs([&](const std::vector<OutputInfo>& outputs) {
        return std::none_of(outputs.begin(), outputs.end(), [&](const OutputInfo& o) { return o.name == output; });
    });
}

// sway 1.7 writes each node's "rect" (with decorations, in the layout) and "window_rect" (the
// content, from the rect's corner) before its "name".
std::optional<WindowGeometry> SwaySession::FindWindow(const std::string& title) {
    std::string tree;
    if (RunClientTool({"swaymsg", "-s", m_swaySocket, "-r", "-t", "get_tree"}, &tree) != 0) return std::nullopt;
    // The closing quote makes the whole title match, so "foo" does not find "foobar". With several
    // windows of one title the first in the tree is taken.
    const size_t name = tree.find("\"name\": \"" + title + "\"");
    if (name == std::string::npos) return std::nullopt;
    const auto outer = RectBefore(tree, name, "rect");
    const auto inner = RectBefore(tree, name, "window_rect");
    if (!outer || !inner) return std::nullopt;
    // window_rect counts from the corner of rect: with rect at 100,50 and window_rect 2,25 636x453
    // the content lies at 102,75 and is 636x453.
    return WindowGeometry{outer->x + inner->x, outer->y + inner->y, inner->width, inner->height};
}

std::optional<ScreenPicture> SwaySession::Capture(const std::string& output) {
    std::string data;
    // The last "-" makes grim write to its standard output, which RunClientTool collects.
    if (RunClientTool({"grim", "-o", output, "-t", "ppm", "-"}, &data) != 0) return std::nullopt;
    return ParsePpm(data);
}

std::optional<ScreenPicture> SwaySession::WaitForCapture(const std::string& output,
                                                         const std::function<bool(const ScreenPicture&)>& condition,
                                                         milliseconds timeout) {
    std::optional<ScreenPicture> found;
    WaitUntil(
        [&] {
            std::optional<ScreenPicture> picture = Capture(output);
            // A failed capture counts as not yet and is tried again. `condition` sees each picture
            // that was taken, so it may also note why the latest one did not fit.
            if (picture && condition(*picture)) found = std::move(picture);
            return found.has_value();
        },
        timeout, milliseconds{50});
    return found;
}

bool SwaySession::PressKey(const std::string& keysym) {
    // Without the pause the seat often has no keyboard yet when the key comes; Xwayland needs
    // longer to take the new keyboard over.
    const std::string pause = m_xDisplay.empty() ? "200" : "500";
    // wtype carries out its arguments in order, so the pause in milliseconds falls after its
    // keyboard is made and before the key.
    return RunClientTool({"wtype", "-s", pause, "-k", keysym}) == 0;
}

bool SwaySession::PressPlainKey() {
    const std::string pause = m_xDisplay.empty() ? "200" : "500";
    return RunClientTool({"wtype", "-s", pause, "-p", "a", "-k", "b"}) == 0;
}

bool SwaySession::MovePointer(int dx, int dy) {
    // True means that the tool exited with 0, not that a client has already handled the motion;
    // callers have to wait for the effect themselves.
    return RunClientTool({VirtualPointerPath(), "move", std::to_string(dx), std::to_string(dy)}) == 0;
}

bool SwaySession::MovePointerTo(int x, int y) {
    return RunClientTool({VirtualPointerPath(), "to", std::to_string(x), std::to_string(y)}) == 0;
}

bool SwaySession::Click(int button) {
    return RunClientTool({VirtualPointerPath(), "click", std::to_string(button)}) == 0;
}

}  // namespace vt::e2e
