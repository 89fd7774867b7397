#include "platform/x11/x11_windows.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include "platform/common/window_answers.h"
#include "platform/x11/x11_dialogs.h"
#include "platform/x11/x11_icon.h"
#include "platform/x11/x11_session.h"

extern char** environ;

namespace vt {

namespace {

constexpr int ICON_SIZE = X11Icon::BIG;
constexpr double LOOP_TICK_S = 0.25;  // how long a dialog loop sleeps before looking at signals
constexpr DWORD GRAB_RETRY_MS = 250;

// ---- command line ----

// A command-line argument as the Windows start-up code expects to read it back: quoted when
// it holds a blank or is empty; inside quotes, a quote is written \" and the backslashes
// before it doubled.
std::string QuoteArgument(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') backslashes = backslashes * 2 + 1;
        out.append(backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

// The file that is running, so that a copy started through a link or a relative path still
// names itself; argv[0] when /proc cannot tell.
std::string RunningFile(const char* argv0) {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return argv0 ? argv0 : "velvet-tide";
    std::string file(path, static_cast<size_t>(n));
    // A file replaced while it runs (installed over itself) is reported with this mark.
    constexpr std::string_view DELETED = " (deleted)";
    if (file.ends_with(DELETED)) file.resize(file.size() - DELETED.size());
    return file;
}

// ---- folders ----

std::string HomeDirectory() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return {};
}

bool IsDirectory(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// mkdir -p: every missing component of `path` is made with `mode`.
bool MakeDirectories(const std::string& path, mode_t mode) {
    if (path.empty()) return false;
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        if (!part.empty() && mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    return IsDirectory(path);
}

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// ---- X helpers ----

bool WindowHasName(Display* display, Window window, const char* title) {
    bool found = false;
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        found = SameWindowName(name, title);
        XFree(name);
    }
    if (found) return true;
    Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format,
                           &count, &after, &data) == Success &&
        data) {
        found = type == utf8 && format == 8 &&
                SameWindowName(std::string_view(reinterpret_cast<char*>(data), count), title);
        XFree(data);
    }
    return found;
}

std::vector<Window> ChildrenOf(Display* display, Window window) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> out;
    if (XQueryTree(display, window, &root, &parent, &children, &count) && children) {
        out.assign(children, children + count);
        XFree(children);
    }
    return out;
}

// A transparent 1x1 cursor: X has no "no cursor".
Cursor MakeInvisibleCursor(Display* display, Window window) {
    static const char empty[1] = {0};
    Pixmap pixmap = XCreateBitmapFromData(display, window, empty, 1, 1);
    if (!pixmap) return None;
    XColor black{};
    Cursor cursor = XCreatePixmapCursor(display, pixmap, pixmap, &black, &black, 0, 0);
    XFreePixmap(display, pixmap);
    return cursor;
}

// What Windows would call the key: letters and digits as their capitals, the rest as the
// X key symbol (the run loop only asks whether there was one).
WPARAM VirtualKey(KeySym symbol) {
    if (symbol >= XK_a && symbol <= XK_z) return static_cast<WPARAM>(symbol - XK_a + 'A');
    if ((symbol >= XK_A && symbol <= XK_Z) || (symbol >= XK_0 && symbol <= XK_9))
        return static_cast<WPARAM>(symbol);
    if (symbol == XK_Escape) return 0x1B;
    if (symbol == XK_space) return 0x20;
    if (symbol == XK_Return) return 0x0D;
    return static_cast<WPARAM>(symbol);
}

// Alt chords and F10 reach a Windows program as WM_SYSKEYDOWN, not WM_KEYDOWN.
bool IsSystemKey(const XKeyEvent& key, KeySym symbol) {
    return (key.state & Mod1Mask) || symbol == XK_F10 || symbol == XK_Alt_L ||
           symbol == XK_Alt_R || symbol == XK_Meta_L || symbol == XK_Meta_R;
}

// The arrow, as SetCursor reports the cursor it replaced.
char g_arrowCursorTag;
HCURSOR ArrowCursor() { return reinterpret_cast<HCURSOR>(&g_arrowCursorTag); }

// The paint DC of BeginPaint: the dialog whose window is painted.
struct PaintContext {
    X11Dialog* dialog;
};
PaintContext g_paint{nullptr};

}  // namespace

// ---- set-up and tear-down ----

struct X11Windows::SavedSizeHints {
    XSizeHints hints;
};

X11Windows::X11Windows(Display* display, int argc, char** argv) : m_pDisplay(display) {
    m_strExePath = RunningFile(argc > 0 ? argv[0] : nullptr);
    m_strCommandLine = QuoteArgument(m_strExePath);
    for (int i = 1; i < argc; ++i) m_strCommandLine += ' ' + QuoteArgument(argv[i]);
}

X11Windows::~X11Windows() {
    if (m_invisibleCursor) XFreeCursor(m_pDisplay, m_invisibleCursor);
}

// ---- process and start-up ----

const char* X11Windows::GetCommandLineA() { return m_strCommandLine.c_str(); }

std::string X11Windows::GetExeName() {
    std::string name = m_strExePath.substr(m_strExePath.rfind('/') + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

UINT X11Windows::GetSystemDirectoryA(char* buffer, UINT size) {
    return XdgDirectory("XDG_DATA_HOME", "/.local/share", buffer, size);
}

UINT X11Windows::GetWindowsDirectoryA(char* buffer, UINT size) {
    return XdgDirectory("XDG_CONFIG_HOME", "/.config", buffer, size);
}

// $variable/velvet-tide, or ~/fallback/velvet-tide when the variable is unset or not an
// absolute path; made if missing (the base private, as the XDG rules want it). A buffer too
// small is answered with the size needed, as Windows answers it; a folder that cannot be made
// with 0 and an empty buffer.
UINT X11Windows::XdgDirectory(const char* variable, const char* fallback, char* buffer,
                              UINT size) {
    auto fail = [&] {
        if (buffer && size > 0) buffer[0] = 0;
        return UINT{0};
    };
    const char* value = std::getenv(variable);
    std::string base;
    if (value && value[0] == '/') {
        base = value;
    } else {
        std::string home = HomeDirectory();
        if (home.empty()) return fail();
        base = home + fallback;
    }
    base = WithoutTrailingSlashes(base);
    std::string folder = (base == "/" ? "" : base) + "/velvet-tide";
    if (!MakeDirectories(base, 0700) || !MakeDirectories(folder, 0755)) return fail();
    return AnswerPath(folder, buffer, size);
}

BOOL X11Windows::Enable3dControlsStatic() { return TRUE; }

HWND X11Windows::FindWindowA(const char*, const char* title) {
    if (!title) return nullptr;
    Window root = DefaultRootWindow(m_pDisplay);
    // Top-level windows; under a reparenting window manager they sit one level down, in
    // the manager's frames.
    for (Window top : ChildrenOf(m_pDisplay, root)) {
        if (WindowHasName(m_pDisplay, top, title)) return reinterpret_cast<HWND>(top);
        for (Window client : ChildrenOf(m_pDisplay, top))
            if (WindowHasName(m_pDisplay, client, title)) return reinterpret_cast<HWND>(client);
    }
    return nullptr;
}

void X11Windows::ShellExecuteA(HWND, const char*, const char* file, const char*, const char*,
                               int) {
    if (!file || !*file || file[0] == '-') return;  // never let an address pass for an option
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGCHLD, SIGPIPE}) sigaddset(&signals, signal);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef POSIX_SPAWN_SETSID
    flags |= POSIX_SPAWN_SETSID;  // the browser outlives the saver and its terminal
#endif
    posix_spawnattr_setflags(&attributes, flags);
    char program[] = "xdg-open";
    char* args[] = {program, const_cast<char*>(file), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program, nullptr, &attributes, args, environ) == 0)
        m_children.push_back(child);
    posix_spawnattr_destroy(&attributes);
}

void X11Windows::ReapChildren() {
    std::erase_if(m_children, [](pid_t child) { return waitpid(child, nullptr, WNOHANG) != 0; });
}

void X11Windows::exit(int code) {
    // Every request (the mode given back above all) must reach the server before we go:
    // Xlib buffers them, and nothing flushes that buffer at exit.
    XUngrabKeyboard(m_pDisplay, CurrentTime);
    XUngrabPointer(m_pDisplay, CurrentTime);
    XSync(m_pDisplay, False);
    std::fflush(nullptr);
    std::exit(code);
}

// ---- modal dialogs ----

X11Dialog* X11Windows::FindDialog(HWND hwnd) const {
    for (X11Dialog* dialog : m_dialogs)
        if (dialog->Handle() == hwnd) return dialog;
    return nullptr;
}

X11Dialog* X11Windows::ActiveDialog() const {
    return m_dialogs.empty() ? nullptr : m_dialogs.back();
}

// A quit signal while a dialog waits for the user: nothing of the display is changed then
// (a run ends through PeekMessageA instead), so end as Cancel would.
void X11Windows::CheckQuitOutsideRun() {
    if (QuitRequested() && !m_bRunActive) exit(0);
}

intptr_t X11Windows::DoModal(const DialogTemplate& tmpl, HWND parent, DialogEvents& events) {
    // With no parent the main window, the dialog open below this one, owns it.
    X11Dialog* owner = parent ? FindDialog(parent) : ActiveDialog();
    auto dialog = std::make_unique<X11Dialog>(tmpl, events, owner);
    m_dialogs.push_back(dialog.get());

    events.OnInitDialogMessage(dialog->Handle());
    if (!dialog->Ended()) {
        dialog->Show();
        bool focused = false;
        while (!dialog->Ended()) {
            Fl::wait(LOOP_TICK_S);
            Fl::flush();  // draw now, so that the paint below follows the drawing at once
            if (!focused && dialog->Drawn()) {
                focused = true;
                TakeKeyboardFocus(dialog->Window());
            }
            CheckQuitOutsideRun();
            ReapChildren();
            dialog->Deliver();
        }
    }
    intptr_t result = dialog->Result();
    m_dialogs.erase(std::find(m_dialogs.begin(), m_dialogs.end(), dialog.get()));
    dialog.reset();
    // The keyboard goes back to the dialog below, as it would under a window manager.
    if (X11Dialog* below = ActiveDialog()) TakeKeyboardFocus(below->Window());
    return result;
}

BOOL X11Windows::EndDialog(HWND hwnd, intptr_t result) {
    X11Dialog* dialog = FindDialog(hwnd);
    if (!dialog) return FALSE;
    dialog->End(result);
    return TRUE;
}

HWND X11Windows::GetDlgItem(HWND hwnd, int id) {
    X11Dialog* dialog = FindDialog(hwnd);
    if (!dialog) return nullptr;
    X11Dialog::Control* control = dialog->ControlById(id);
    return control ? X11Dialog::ControlHandle(*control) : nullptr;
}

BOOL X11Windows::SetWindowTextA(HWND hwnd, const char* text) {
    if (X11Dialog* dialog = FindDialog(hwnd)) {
        dialog->SetCaption(text);
        return TRUE;
    }
    for (X11Dialog* dialog : m_dialogs) {
        if (X11Dialog::Control* control = dialog->FindControl(hwnd)) {
            dialog->SetControlText(*control, text);
            return TRUE;
        }
    }
    return FALSE;
}

LRESULT X11Windows::SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (X11Dialog* dialog = FindDialog(hwnd)) {
        if (message == WM_SETICON)
            return reinterpret_cast<LRESULT>(
                dialog->SetIcon(wParam, reinterpret_cast<HICON>(lParam)));
        if (message == WM_ICONERASEBKGND) return TRUE;  // the window manager draws icons
        return 0;
    }
    for (X11Dialog* dialog : m_dialogs)
        if (X11Dialog::Control* control = dialog->FindControl(hwnd))
            return dialog->SendToControl(*control, message, wParam, lParam);
    return 0;
}

BOOL X11Windows::PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    for (X11Dialog* dialog : m_dialogs) {
        if (dialog->Handle() == hwnd || dialog->FindControl(hwnd)) {
            dialog->QueuePosted(hwnd, message, wParam, lParam);
            return TRUE;
        }
    }
    return FALSE;
}

int X11Windows::MessageBoxA(HWND owner, const char* text, const char* caption, UINT) {
    X11Dialog* dialog = owner ? FindDialog(owner) : ActiveDialog();
    // A box during a run (a failed blit) must be seen and clicked: above the covering window,
    // with the pointer shown for as long as it is open.
    X11Dialog* running = m_bRunActive ? ActiveDialog() : nullptr;
    if (running && running->m_bGrabbed)
        XChangeActivePointerGrab(m_pDisplay, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                 None, CurrentTime);
    // A quit signal closes the box; what follows decides how to end (a run restores first).
    RunMessageBox(text ? text : "", caption ? caption : "Error", dialog, running != nullptr,
                  QuitRequested);
    if (running && running->m_bGrabbed) ApplyCursor(*running);
    if (dialog) TakeKeyboardFocus(dialog->Window());
    return IDOK;
}

// ---- window placement and painting ----

bool X11Windows::WindowManagerRunning() { return vt::WindowManagerRunning(m_pDisplay); }

namespace {

bool CoversScreen(Display* display, int x, int y, int cx, int cy) {
    Screen* screen = DefaultScreenOfDisplay(display);
    return x <= 0 && y <= 0 && x + cx >= WidthOfScreen(screen) &&
           y + cy >= HeightOfScreen(screen);
}

}  // namespace

// The window over the whole screen, above everything, holding keyboard and pointer: a run.
void X11Windows::CoverScreen(X11Dialog& dialog, int x, int y, int cx, int cy) {
    Window window = dialog.Xid();
    if (WindowManagerRunning()) {
        // A manager keeps windows out of the area of its panels; full screen is the way past.
        // It also remembers the geometry to return to.
        if (!dialog.m_bWmFullscreen) {
            // FLTK fixes a dialog's size with equal minimum and maximum sizes, which a manager
            // also applies to full screen: lift them for the run.
            XSizeHints hints{};
            long supplied = 0;
            if (XGetWMNormalHints(m_pDisplay, window, &hints, &supplied)) {
                m_pSavedSizeHints = std::make_unique<SavedSizeHints>(SavedSizeHints{hints});
                hints.flags &= ~(PMinSize | PMaxSize);
                XSetWMNormalHints(m_pDisplay, window, &hints);
            }
            RequestWmState(m_pDisplay, window, true, "_NET_WM_STATE_FULLSCREEN",
                        "_NET_WM_STATE_ABOVE");
        }
        dialog.m_bWmFullscreen = true;
    } else {
        XMoveResizeWindow(m_pDisplay, window, x, y, static_cast<unsigned>(cx),
                          static_cast<unsigned>(cy));
    }
    XRaiseWindow(m_pDisplay, window);
    GrabInput(dialog);
    m_bRunActive = true;
    SetRunActive(true);
}

// Keys and pointer to the covering window, whatever had them: a key must end the run even if
// another client had the focus. Our own windows (a message box) keep their events
// (owner_events True). A grab can fail while another client holds one; PeekMessageA tries
// again now and then.
void X11Windows::GrabInput(X11Dialog& dialog) {
    if (dialog.m_bGrabbed) return;
    Window window = dialog.Xid();
    m_nLastGrabTry = GetTickCount();
    bool keyboard = XGrabKeyboard(m_pDisplay, window, True, GrabModeAsync, GrabModeAsync,
                                  CurrentTime) == GrabSuccess;
    bool pointer = XGrabPointer(m_pDisplay, window, True,
                                ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                GrabModeAsync, GrabModeAsync, None,
                                m_bCursorHidden ? m_invisibleCursor : None,
                                CurrentTime) == GrabSuccess;
    if (keyboard != pointer) {  // half a grab would never be tried again: let go of it
        XUngrabKeyboard(m_pDisplay, CurrentTime);
        XUngrabPointer(m_pDisplay, CurrentTime);
    }
    dialog.m_bGrabbed = keyboard && pointer;
}

// Back to an ordinary window at the given place: grabs, hidden pointer and full screen undone.
void X11Windows::Uncover(X11Dialog& dialog, int x, int y, int cx, int cy) {
    Window window = dialog.Xid();
    XUngrabKeyboard(m_pDisplay, CurrentTime);
    XUngrabPointer(m_pDisplay, CurrentTime);
    dialog.m_bGrabbed = false;
    if (m_bCursorHidden) {
        XUndefineCursor(m_pDisplay, window);
        m_bCursorHidden = false;
    }
    if (dialog.m_bWmFullscreen) {
        // The manager puts the window back where it was before full screen.
        RequestWmState(m_pDisplay, window, false, "_NET_WM_STATE_FULLSCREEN",
                    "_NET_WM_STATE_ABOVE");
        if (m_pSavedSizeHints) {
            XSetWMNormalHints(m_pDisplay, window, &m_pSavedSizeHints->hints);
            m_pSavedSizeHints.reset();
        }
        dialog.m_bWmFullscreen = false;
        // The manager's sizes are real and FLTK must see them; the run's clicks must not.
        XSync(m_pDisplay, False);
        DropRunEvents(window, false);
    } else {
        XMoveResizeWindow(m_pDisplay, window, x, y, static_cast<unsigned>(cx),
                          static_cast<unsigned>(cy));
        XSync(m_pDisplay, False);
        DropRunEvents(window, true);
        // FLTK never saw the window stretched (its loop did not run); make sure its idea of
        // the geometry is the one the window has now.
        Fl_Window& fl = dialog.Window();
        if (fl.x() != x || fl.y() != y || fl.w() != cx || fl.h() != cy) fl.resize(x, y, cx, cy);
    }
    m_bRunActive = false;
    SetRunActive(false);
}

// What the run left in the queue for the window and must not reach FLTK: the sizes it went
// through (FLTK would re-allocate its back buffer at screen size) and the clicks and moves
// over the full-screen window (they would land on whatever control is at that place now).
void X11Windows::DropRunEvents(unsigned long window, bool sizesToo) {
    XEvent event;
    for (int type : {ButtonPress, ButtonRelease, MotionNotify})
        while (XCheckTypedWindowEvent(m_pDisplay, window, type, &event)) {
        }
    if (sizesToo)
        while (XCheckTypedWindowEvent(m_pDisplay, window, ConfigureNotify, &event)) {
        }
}

BOOL X11Windows::SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT) {
    X11Dialog* dialog = FindDialog(hwnd);
    if (!dialog || !dialog->Xid()) return FALSE;
    if (cx <= 0 || cy <= 0) {
        // An empty rectangle is no place for a window; but the way out of a run must still
        // give back the screen, the keyboard and the pointer, so there it becomes one pixel.
        if (insertAfter != HWND_NOTOPMOST && !m_bRunActive) return FALSE;
        cx = std::max(cx, 1);
        cy = std::max(cy, 1);
    }
    Window window = dialog->Xid();
    if (insertAfter == HWND_TOPMOST && CoversScreen(m_pDisplay, x, y, cx, cy)) {
        CoverScreen(*dialog, x, y, cx, cy);
    } else if (insertAfter == HWND_NOTOPMOST || m_bRunActive) {
        Uncover(*dialog, x, y, cx, cy);
    } else {
        XMoveResizeWindow(m_pDisplay, window, x, y, static_cast<unsigned>(cx),
                          static_cast<unsigned>(cy));
        if (insertAfter == HWND_TOPMOST) XRaiseWindow(m_pDisplay, window);
    }
    XFlush(m_pDisplay);
    return TRUE;
}

BOOL X11Windows::GetWindowRect(HWND hwnd, RECT* rect) {
    X11Dialog* dialog = FindDialog(hwnd);
    if (!dialog || !dialog->Xid() || !rect) return FALSE;
    XWindowAttributes attributes{};
    Window child = 0;
    int x = 0;
    int y = 0;
    Window window = dialog->Xid();
    if (!XGetWindowAttributes(m_pDisplay, window, &attributes) ||
        !XTranslateCoordinates(m_pDisplay, window, DefaultRootWindow(m_pDisplay), 0, 0, &x, &y,
                               &child))
        return FALSE;
    *rect = RECT{x, y, x + attributes.width, y + attributes.height};
    return TRUE;
}

BOOL X11Windows::GetClientRect(HWND hwnd, RECT* rect) {
    if (!rect) return FALSE;
    if (X11Dialog* dialog = FindDialog(hwnd)) {
        *rect = RECT{0, 0, dialog->Window().w(), dialog->Window().h()};
        return TRUE;
    }
    for (X11Dialog* dialog : m_dialogs) {
        if (X11Dialog::Control* control = dialog->FindControl(hwnd)) {
            *rect = RECT{0, 0, control->widget->w(), control->widget->h()};
            return TRUE;
        }
    }
    return FALSE;
}

BOOL X11Windows::IsIconic(HWND hwnd) {
    X11Dialog* dialog = FindDialog(hwnd);
    // FLTK marks a window that the manager iconified as shown but not visible.
    return dialog && dialog->Window().shown() && !dialog->Window().visible();
}

int X11Windows::GetSystemMetrics(int index) {
    return index == SM_CXICON || index == SM_CYICON ? ICON_SIZE : 0;
}

HICON X11Windows::LoadIconA(int resourceId) {
    if (resourceId != 128) return nullptr;
    return reinterpret_cast<HICON>(const_cast<X11Icon*>(&ApplicationIcon()));
}

HDC X11Windows::BeginPaint(HWND hwnd) {
    X11Dialog* dialog = FindDialog(hwnd);
    if (!dialog) return nullptr;
    g_paint.dialog = dialog;
    return reinterpret_cast<HDC>(&g_paint);
}

void X11Windows::EndPaint(HWND) { g_paint.dialog = nullptr; }

BOOL X11Windows::DrawIcon(HDC dc, int x, int y, HICON icon) {
    if (dc != reinterpret_cast<HDC>(&g_paint) || !g_paint.dialog || !icon) return FALSE;
    Fl_Window& window = g_paint.dialog->Window();
    if (!window.shown()) return FALSE;
    window.make_current();
    const_cast<Fl_RGB_Image*>(reinterpret_cast<const X11Icon*>(icon)->big)->draw(x, y);
    return TRUE;
}

void X11Windows::DefaultPaint(HWND) {
    // FLTK has drawn the window and its controls already.
}

// ---- pointer, keyboard, clock ----

void X11Windows::ApplyCursor(X11Dialog& dialog) {
    Window window = dialog.Xid();
    if (!window) return;
    if (m_bCursorHidden) {
        if (!m_invisibleCursor) m_invisibleCursor = MakeInvisibleCursor(m_pDisplay, window);
        XDefineCursor(m_pDisplay, window, m_invisibleCursor);
        if (dialog.m_bGrabbed)
            XChangeActivePointerGrab(m_pDisplay,
                                     ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                     m_invisibleCursor, CurrentTime);
    } else {
        XUndefineCursor(m_pDisplay, window);
    }
    XFlush(m_pDisplay);
}

HCURSOR X11Windows::SetCursor(HCURSOR cursor) {
    HCURSOR previous = m_bCursorHidden ? nullptr : ArrowCursor();
    m_bCursorHidden = cursor == nullptr;
    if (X11Dialog* dialog = ActiveDialog()) ApplyCursor(*dialog);
    return previous;
}

BOOL X11Windows::GetCursorPos(POINT* point) {
    if (!point) return FALSE;
    Window root = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int winX = 0;
    int winY = 0;
    unsigned int mask = 0;
    XQueryPointer(m_pDisplay, DefaultRootWindow(m_pDisplay), &root, &child, &rootX, &rootY,
                  &winX, &winY, &mask);
    *point = POINT{rootX, rootY};
    return TRUE;
}

BOOL X11Windows::PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax,
                              UINT removeFlags) {
    bool anyMessage = filterMin == 0 && filterMax == 0;
    if (!anyMessage && (WM_KEYDOWN < filterMin || WM_KEYDOWN > filterMax)) return FALSE;
    X11Dialog* dialog = hwnd ? FindDialog(hwnd) : ActiveDialog();
    MSG found{dialog ? dialog->Handle() : hwnd, WM_KEYDOWN, 0, 0, GetTickCount(), {0, 0}};

    // A quit signal or a broken request ends the run the way a key does, so that everything
    // the run changed is given back by its own clean-up.
    if (QuitRequested() || RunErrorSeen()) {
        if (msg) *msg = found;
        return TRUE;
    }
    if (!dialog || !dialog->Xid()) return FALSE;
    Window window = dialog->Xid();
    if (m_bRunActive && !dialog->m_bGrabbed && GetTickCount() - m_nLastGrabTry >= GRAB_RETRY_MS)
        GrabInput(*dialog);

    XEvent event;
    while (XCheckTypedWindowEvent(m_pDisplay, window, KeyPress, &event)) {
        KeySym symbol = XLookupKeysym(&event.xkey, 0);
        if (IsSystemKey(event.xkey, symbol)) continue;  // WM_SYSKEYDOWN: not asked for
        if (!(removeFlags & PM_REMOVE)) XPutBackEvent(m_pDisplay, &event);
        found.wParam = VirtualKey(symbol);
        found.lParam = static_cast<LPARAM>(1 | (event.xkey.keycode << 16));
        found.time = static_cast<DWORD>(event.xkey.time);
        found.pt = POINT{event.xkey.x_root, event.xkey.y_root};
        if (msg) *msg = found;
        return TRUE;
    }
    return FALSE;
}

DWORD X11Windows::GetTickCount() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u +
                  static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<DWORD>(ms);  // wraps, as the tick count does
}

}  // namespace vt
