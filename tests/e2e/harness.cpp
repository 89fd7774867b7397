/*
 * Runs the programs the tests need and looks at what they do: child processes, a private Xvfb
 * server, a throwaway home directory, and readers for windows, files, /proc and the clipboard.
 * Process forks and execs a command in an adjusted copy of the test's environment, and its
 * destructor ends the child. XServer and ModeHelper each start their program through Process and
 * wait on a pipe until it says it is ready. The window functions take an open connection and rely
 * on the process-wide error handler that XServer's constructor installs, so a window that vanishes
 * during a query gives an empty result.
 */
#include "harness.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

extern char** environ;

namespace vt::e2e {

namespace {

// The session bus of whoever runs the tests is never theirs: an idle watcher started by a test
// would take its idle time from the desktop the tests run on (GNOME's, say) and serve that
// desktop's org.freedesktop.ScreenSaver. Tests that need a bus start their own and name it.
const bool g_bOffTheUsersBus = setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vt-e2e-no-bus", 1) == 0;

// Windows come and go while the tests look at them; a BadWindow must not end the test program.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// Reads environ at the moment of each start, so earlier setenv calls in the test program, such as
// the bus address above, reach the child too.
std::vector<std::string> BuildEnvironment(const std::vector<std::pair<std::string, std::string>>& overrides) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const auto& [key, value] : overrides) replaced = replaced || key == name;
        // An inherited entry with an overridden name is dropped, not just followed by the new one:
        // with two entries of one name, which of them the child sees would depend on how it
        // searches.
        if (!replaced) result.push_back(text);
    }
    for (const auto& [key, value] : overrides) result.push_back(key + "=" + value);
    return result;
}

// The pointers lead into the strings themselves, so the vector must stay unchanged and alive until
// exec. The closing null is the end mark that execve requires.
std::vector<char*> PointersOf(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (auto& text : strings) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Runs in the forked child: only async-signal-safe calls from here to exec.
[[noreturn]] void ExecChild(const char* path, char* const* argv, char* const* envp, int stdoutFd, int stderrFd,
                            int keepFd, pid_t parent) {
    // Ties the child's life to the test's, so that a crashed test leaves no server behind. The
    // order matters: a parent that died before prctl sends no signal, and the getppid check that
    // follows catches just that case.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(126);
    // With a process group of its own, the child does not get the signals a terminal sends to the
    // test's group, such as Ctrl-C.
    setpgid(0, 0);
    // dup2 gives the copy no close-on-exec flag, so standard output stays open after exec although
    // the source descriptor closes.
    if (stdoutFd >= 0) dup2(stdoutFd, STDOUT_FILENO);
    if (stderrFd >= 0) dup2(stderrFd, STDERR_FILENO);
    // This descriptor must survive exec under its own number, because the number itself may be on
    // the child's command line (Xvfb's -displayfd).
    if (keepFd >= 0) fcntl(keepFd, F_SETFD, 0);
    execve(path, argv, envp);
    // Reached only when execve fails. As in a shell, 127 then stands for a command that could not
    // be run.
    _exit(127);
}

// An empty path gives -1, which ExecChild takes as "leave the stream as inherited".
int OpenForChild(const std::string& path) {
    if (path.empty()) return -1;
    return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

// A file that cannot be opened reads as an empty string; ReadFile below is the one that tells the
// two apart.
std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Prefers the UTF-8 name and falls back to the older WM_NAME. An empty result means that neither
// is set or that the window is gone.
std::optional<std::string> WindowName(Display* display, Window window) {
    static const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    static const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, netWmName, 0, 1024, False, utf8, &type, &format, &count, &after,
                           &data) == Success && data) {
        std::string name(reinterpret_cast<char*>(data), count);
        XFree(data);
        // A property of another type comes back with no content, but possibly with a buffer; that
        // must be freed and must not pass for an empty name.
        if (type == utf8) return name;
    }
    char* plain = nullptr;
    if (XFetchName(display, window, &plain) && plain) {
        std::string name = plain;
        XFree(plain);
        return name;
    }
    return std::nullopt;
}

bool IsMapped(Display* display, Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

Process::Options LoggedWithFd(const std::string& logPath, int fd) {
    Process::Options options;
    options.stderrPath = logPath;
    options.keepFd = fd;
    return options;
}

}  // namespace

// Reads until end of file, since /proc files report no useful size. The byte count is passed to
// append because files such as environ contain null bytes. A process that is gone gives an empty
// string.
std::string ReadProcText(const std::string& path) {
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[4096];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
    close(fd);
    return text;
}

// True for a process that is gone and for a zombie, which has ended but is not yet reaped by its
// parent.
bool ProcessEnded(pid_t pid) {
    const std::string stat = ReadProcText("/proc/" + std::to_string(pid) + "/stat");
    // The state letter follows the command name in parentheses, and that name may itself contain a
    // parenthesis. In "42 (a) b) Z 1" the last ")" is the right one, and two places further stands
    // Z.
    const size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z';
}

// The kernel lists children per thread, so this finds those of the main thread, whose thread id
// equals the process id.
std::vector<pid_t> ChildrenOf(pid_t pid) {
    std::istringstream ids(ReadProcText("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children"));
    std::vector<pid_t> children;
    for (pid_t child; ids >> child;) children.push_back(child);
    return children;
}

// The condition is tested before the clock, so a time-out of zero still tests once, and a last
// test follows the final sleep even if that overran the deadline.
bool WaitUntil(const std::function<bool()>& condition, milliseconds timeout, milliseconds interval) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (condition()) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(interval);
    }
}

// Searches as a shell does: a name with a slash is taken as it is, and an empty PATH entry, as in
// "/bin::/usr/bin", means the current directory. An empty result means not found.
std::string FindOnPath(const std::string& program) {
    if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0 ? program : "";
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/local/bin:/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

// ---- Process ----

Process::Process(const std::vector<std::string>& argv, const Options& options) {
    std::string path = FindOnPath(argv.at(0));
    if (path.empty()) return;
    std::vector<std::string> args = argv;
    // Everything that allocates memory happens before the fork; in the child, a lock held by
    // another thread at that moment would never be released.
    std::vector<std::string> env = BuildEnvironment(options.environment);
    std::vector<char*> argPointers = PointersOf(args);
    std::vector<char*> envPointers = PointersOf(env);
    const int stdoutFd = options.stdoutPipe >= 0 ? options.stdoutPipe : OpenForChild(options.stdoutPath);
    const int stderrFd = OpenForChild(options.stderrPath);
    const pid_t parent = getpid();
    m_pid = fork();
    if (m_pid == 0)
        ExecChild(path.c_str(), argPointers.data(), envPointers.data(), stdoutFd, stderrFd, options.keepFd, parent);
    // Only descriptors opened here are closed. A pipe end passed in stays the caller's, who must
    // close it to see end of file.
    if (stdoutFd >= 0 && stdoutFd != options.stdoutPipe) close(stdoutFd);
    if (stderrFd >= 0) close(stderrFd);
}

// The source gives up its process id, or its destructor would kill the child that now belongs
// here.
Process::Process(Process&& other) noexcept : m_pid(other.m_pid), m_status(other.m_status) { other.m_pid = -1; }

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        // The child held so far is ended first, which can block for the three seconds Kill grants
        // it.
        Kill();
        m_pid = other.m_pid;
        m_status = other.m_status;
        other.m_pid = -1;
    }
    return *this;
}

Process::~Process() { Kill(); }

// True when there is nothing left to wait for. The first successful wait stores the status, and
// later calls return early, so a process id that the system may have given away again is never
// waited for.
bool Process::Reap(bool block) {
    if (m_pid <= 0 || m_status) return true;
    int status = 0;
    const pid_t result = waitpid(m_pid, &status, block ? 0 : WNOHANG);
    if (result == m_pid) {
        // Death by a signal is coded as a shell does it: SIGKILL, number 9, gives 137.
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
    }
    // ECHILD means the child was reaped elsewhere: it is over, but its exit code stays unknown.
    return result < 0 && errno == ECHILD;
}

bool Process::Running() { return m_pid > 0 && !Reap(false); }

// Empty when the child still runs at the time-out. A time-out of zero just asks once.
std::optional<int> Process::WaitExit(milliseconds timeout) {
    if (m_pid <= 0) return std::nullopt;
    WaitUntil([&] { return Reap(false); }, timeout, milliseconds{10});
    return m_status;
}

void Process::Signal(int signal) {
    // Running() reaps a child that has ended. Until it is reaped its process id cannot be reused,
    // so the signal cannot hit a stranger.
    if (Running()) kill(m_pid, signal);
}

// Asks with SIGTERM, grants three seconds, then uses SIGKILL and blocks until the child is reaped.
// Only the process itself is signalled, not its group, so its own children are left alone.
void Process::Kill() {
    if (!Running()) return;
    kill(m_pid, SIGTERM);
    if (!WaitExit(milliseconds{3000})) {
        kill(m_pid, SIGKILL);
        Reap(true);
    }
}

// Gives the tool's exit code, 127 when it could not be started, or -1 when it still ran after 15
// seconds; the destructor of `tool` then ends it.
int RunTool(const std::vector<std::string>& argv, const std::string& display) {
    Process::Options options;
    options.environment = {{"DISPLAY", display}};
    Process tool(argv, options);
    if (!tool.Started()) return 127;
    const auto code = tool.WaitExit(milliseconds{15000});
    return code ? *code : -1;
}

// ---- XServer ----

XServer::XServer(int width, int height, int depth) {
    // Xlib's default handler ends the whole program on any protocol error. This setting holds for
    // all connections of the test program.
    XSetErrorHandler(IgnoreXError);
    if (FindOnPath("Xvfb").empty()) {
        m_error = "Xvfb is not installed (package xvfb); the end-to-end tests need it";
        return;
    }
    char logTemplate[] = "/tmp/vt-e2e-xvfb-XXXXXX";
    const int logFd = mkstemp(logTemplate);
    if (logFd >= 0) close(logFd);
    m_logPath = logTemplate;

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        m_error = "pipe failed";
        return;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
    // With -displayfd the server picks a free display number itself and reports it, so tests
    // running side by side do not fight over one.
    m_server = Process({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp",
                        "-noreset"},
                       LoggedWithFd(m_logPath, fds[1]));
    // While this end stayed open, a server that died early would never cause end of file, and the
    // loop below would run to its deadline.
    close(fds[1]);

    // The server writes its display number and a new line once it listens.
    std::string number;
    const auto deadline = Clock::now() + kWindowTimeout;
    while (Clock::now() < deadline && number.find('\n') == std::string::npos) {
        pollfd readable{fds[0], POLLIN, 0};
        // Waits in slices of 100 ms so that the deadline is looked at again. The answer may arrive
        // in pieces, hence the search for the new line.
        if (poll(&readable, 1, 100) <= 0) continue;
        char buffer[32];
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got <= 0) break;
        number.append(buffer, static_cast<size_t>(got));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        m_error = "Xvfb did not report a display number; its log: " + ReadWholeFile(m_logPath);
        return;
    }
    // The text "7" and a new line become the display name ":7".
    m_name = ":" + number.substr(0, number.find('\n'));

    WaitUntil([&] { return (m_display = XOpenDisplay(m_name.c_str())) != nullptr; }, kWindowTimeout,
              milliseconds{50});
    if (!m_display) m_error = "cannot connect to Xvfb on " + m_name + "; its log: " + ReadWholeFile(m_logPath);
}

XServer::~XServer() {
    // The connection is closed while the server still runs, because Xlib ends the program when it
    // finds a connection broken.
    if (m_display) XCloseDisplay(m_display);
    m_server.Kill();
    if (!m_logPath.empty()) unlink(m_logPath.c_str());
}

// Asks the server each time, since Xlib's DisplayWidth keeps the size from the moment of
// connecting and would miss a mode switch. A failed query gives 0 x 0.
std::pair<int, int> XServer::RootSize() const {
    Window root;
    int x, y;
    unsigned width = 0, height = 0, border, depth;
    XGetGeometry(m_display, DefaultRootWindow(m_display), &root, &x, &y, &width, &height, &border, &depth);
    return {static_cast<int>(width), static_cast<int>(height)};
}

// Gives the desktop a pattern with several colours, so that a wrong or shifted picture shows up in
// a comparison.
void XServer::PaintWallpaper() const {
    const int screen = DefaultScreen(m_display);
    const Window root = RootWindow(m_display, screen);
    constexpr int kTile = 48;
    const Pixmap tile = XCreatePixmap(m_display, root, kTile, kTile, DefaultDepth(m_display, screen));
    const GC gc = XCreateGC(m_display, tile, 0, nullptr);
    const char* colours[] = {"#3060c0", "#c0a040", "#20a060", "#a03080"};
    for (int band = 0; band < 4; ++band) {
        XColor colour, exact;
        XAllocNamedColor(m_display, DefaultColormap(m_display, screen), colours[band], &colour, &exact);
        XSetForeground(m_display, gc, colour.pixel);
        // Each colour paints a column 12 pixels wide and then a row 6 pixels high. Band 1 covers x
        // 12 to 23, then y 12 to 17 across the tile; later columns paint over parts of earlier
        // rows.
        XFillRectangle(m_display, tile, gc, band * kTile / 4, 0, kTile / 4, kTile);
        XFillRectangle(m_display, tile, gc, 0, band * kTile / 4, kTile, kTile / 8);
    }
    XSetWindowBackgroundPixmap(m_display, root, tile);
    XClearWindow(m_display, root);
    XFreeGC(m_display, gc);
    // The tile can be freed at once, as the server keeps what the root's background needs.
    XFreePixmap(m_display, tile);
    XSync(m_display, False);
}

// ---- ModeHelper ----

ModeHelper::ModeHelper(const std::string& display) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    Process::Options options;
    options.environment = {{"DISPLAY", display}};
    options.stdoutPipe = fds[1];
    m_process = Process({AddModesPath()}, options);
    // Process leaves the pipe end open, so it is closed here; otherwise a helper that exits early
    // would not end the loop below.
    close(fds[1]);
    std::string said;
    const auto deadline = Clock::now() + kWindowTimeout;
    while (Clock::now() < deadline && said.find("ready\n") == std::string::npos) {
        pollfd readable{fds[0], POLLIN, 0};
        if (poll(&readable, 1, 100) <= 0) continue;
        char buffer[64];
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got <= 0) break;
        said.append(buffer, static_cast<size_t>(got));
    }
    close(fds[0]);
    m_ready = said.find("ready\n") != std::string::npos;
}

// ---- TempHome ----

TempHome::TempHome(const std::filesystem::path& base) {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp replaces the six X in place, so the pattern becomes
    // the real path.
    std::string pattern = (base.empty() ? std::string(tmp && *tmp ? tmp : "/tmp") : base.string()) + "/vt-e2e-home-XXXXXX";
    if (mkdtemp(pattern.data())) m_root = pattern;
    std::filesystem::create_directories(ConfigHome());
    std::filesystem::create_directories(DataHome());
}

TempHome::~TempHome() {
    // With an error code remove_all does not throw on a file it cannot delete, which in a
    // destructor would end the program.
    std::error_code ignored;
    if (!m_root.empty()) std::filesystem::remove_all(m_root, ignored);
}

std::vector<std::pair<std::string, std::string>> TempHome::Environment(const std::string& display) const {
    return {{"DISPLAY", display},
            {"HOME", m_root.string()},
            {"XDG_CONFIG_HOME", ConfigHome().string()},
            {"XDG_DATA_HOME", DataHome().string()}};
}

// ---- Settings files ----

std::vector<uint8_t> SettingsBytes(const SettingsRecord& record) {
    std::vector<uint8_t> bytes;
    for (int32_t value : record) {
        const auto word = static_cast<uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(word >> shift));
    }
    return bytes;
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Empty when the file cannot be opened; an existing file without content gives an empty vector.
std::optional<std::vector<uint8_t>> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// ---- Windows ----

std::optional<Window> FindWindowNamed(Display* display, const std::string& name) {
    Window root, parent;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return std::nullopt;
    std::optional<Window> found;
    // Topmost first: the most recently raised window of that name wins.
    for (unsigned i = count; i-- > 0 && !found;) {
        const auto windowName = WindowName(display, children[i]);
        if (windowName && *windowName == name && IsMapped(display, children[i])) found = children[i];
    }
    if (children) XFree(children);
    return found;
}

std::optional<Window> WaitForWindow(Display* display, const std::string& name, milliseconds timeout) {
    std::optional<Window> found;
    WaitUntil([&] { return (found = FindWindowNamed(display, name)).has_value(); }, timeout, milliseconds{50});
    return found;
}

std::optional<WindowGeometry> GeometryOf(Display* display, Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return std::nullopt;
    // The attributes hold a position relative to the parent; translating the window's origin gives
    // the place on the screen.
    int x = 0, y = 0;
    Window child;
    if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child))
        return std::nullopt;
    return WindowGeometry{x, y, attributes.width, attributes.height};
}

bool FocusWindow(Display* display, Window window) {
    return WaitUntil(
        [&] {
            // The server refuses the focus to a window that is not viewable yet, and that error is
            // ignored, so the request is repeated until the server names this window as the focus.
            XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
            XSync(display, False);
            Window focus;
            int revert;
            XGetInputFocus(display, &focus, &revert);
            return focus == window;
        },
        kWindowTimeout, milliseconds{50});
}

// Plays the part of a pasting program: it asks the clipboard's owner to put the text into a
// property of a window made for this. The time-out holds for each of the two formats, so the call
// can take twice as long.
std::optional<std::string> ReadClipboard(Display* display, milliseconds timeout) {
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom property = XInternAtom(display, "VT_E2E_CLIPBOARD", False);
    const Atom targets[] = {XInternAtom(display, "UTF8_STRING", False), XA_STRING};
    const Window requestor = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    std::optional<std::string> text;
    for (Atom target : targets) {
        XConvertSelection(display, clipboard, target, property, requestor, CurrentTime);
        XFlush(display);
        XEvent event;
        bool answered = WaitUntil([&] { return XCheckTypedWindowEvent(display, requestor, SelectionNotify, &event); },
                                  timeout);
        // An answer without a property is a refusal, or means that the clipboard has no owner; the
        // plain format is tried next.
        if (!answered || event.xselection.property == None) continue;
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        // Passing True deletes the property once it is read to its end. The length counts units of
        // four bytes, so 1 << 20 allows 4 MiB.
        if (XGetWindowProperty(display, requestor, property, 0, 1 << 20, True, AnyPropertyType, &type, &format,
                               &count, &after, &data) == Success && data) {
            text = std::string(reinterpret_cast<char*>(data), count);
            XFree(data);
            break;
        }
    }
    XDestroyWindow(display, requestor);
    return text;
}

std::string ProgramPath() { return VT_E2E_PROGRAM; }
std::string AddModesPath() { return VT_E2E_ADD_MODES; }

}  // namespace vt::e2e
