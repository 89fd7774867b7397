// The X11 window and dialog services (what they do and lack: x11_windows.h).
#include "platform/x11/x11_windows.h"

#include <FL/Fl.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/common/window_answers.h"
#include "platform/running_file.h"
#include "platform/xdg_folders.h"
#include "platform/x11/x11_dialogs.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_full_screen.h"
#include "platform/x11/x11_icon.h"
#include "platform/x11/x11_instance_lock.h"
#include "platform/x11/x11_message_box.h"
#include "platform/x11/x11_process.h"
#include "platform/x11/x11_session.h"
#include "platform/x11/x11_toolkit_options.h"
#include "platform/x11/x11_window_manager.h"

namespace vt {

namespace {

constexpr int ICON_SIZE = X11Icon::BIG;
constexpr double LOOP_TICK_S = 0.25;  // how long a dialog loop sleeps before looking at signals
// The arrow, as SetCursor reports the cursor it replaced (IDC_ARROW's number; a handle of
// ours that no call takes).
const HCURSOR ARROW_CURSOR = reinterpret_cast<HCURSOR>(uintptr_t{0x7F00});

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

}  // namespace

// ---- set-up and tear-down ----

X11Windows::X11Windows(Display* display, int argc, char** argv)
    : m_pDisplay(display), m_pFullScreen(std::make_unique<X11FullScreen>(display)) {
    PresetToolkitOptions();  // before any window: FLTK would read and write its own files
    m_strExePath = RunningFile(argc > 0 ? argv[0] : nullptr);
    m_strCommandLine = QuoteArgument(m_strExePath);
    for (int i = 1; i < argc; ++i) m_strCommandLine += ' ' + QuoteArgument(argv[i]);
}

void X11Windows::PutRunFramesThrough(X11Display& display) {
    m_pFullScreen->FollowWith(display.FrameTarget());
}

X11Windows::~X11Windows() = default;

// ---- process and start-up ----

const char* X11Windows::GetCommandLineA() { return m_strCommandLine.c_str(); }

std::string X11Windows::GetExeName() { return ExeNameOf(m_strExePath); }

UINT X11Windows::GetSystemDirectoryA(char* buffer, UINT size) {
    return XdgDirectory("XDG_DATA_HOME", "/.local/share", buffer, size);
}

UINT X11Windows::GetWindowsDirectoryA(char* buffer, UINT size) {
    return XdgDirectory("XDG_CONFIG_HOME", "/.config", buffer, size);
}

// The Windows directory stands for the user's own folder here already: one place to read and
// save, as before.
UINT X11Windows::GetSettingsDirectoryA(char* buffer, UINT size) {
    return GetWindowsDirectoryA(buffer, size);
}

// A buffer too small is answered with the size needed, as Windows answers it; a folder that
// cannot be made with 0 and an empty buffer. Only named here: it is made when a file is
// written into it (MakeFolderFor), so a start that only reads leaves no empty folder.
UINT X11Windows::XdgDirectory(const char* variable, const char* fallback, char* buffer,
                              UINT size) {
    const std::string folder = XdgFolderPath(variable, fallback);
    if (CouldBeFolder(folder)) return AnswerPath(folder, buffer, size);
    if (buffer && size > 0) buffer[0] = 0;
    return 0;
}

BOOL X11Windows::MakeFolderFor(const char* file) {
    return file != nullptr && vt::MakeFolderFor(file) ? TRUE : FALSE;
}

BOOL X11Windows::Enable3dControlsStatic() { return TRUE; }

HWND X11Windows::FindWindowA(const char*, const char* title) {
    if (!title) return nullptr;
    return reinterpret_cast<HWND>(FindNamedWindow(m_pDisplay, title));
}

BOOL X11Windows::ClaimSingleInstance(const char* name) {
    if (!m_pInstanceLock) m_pInstanceLock = std::make_unique<X11InstanceLock>(m_pDisplay);
    return m_pInstanceLock->Claim(name) ? TRUE : FALSE;
}

void X11Windows::ShellExecuteA(HWND, const char*, const char* file, const char*, const char*,
                               int) {
    const pid_t child = StartBrowser(file);
    if (child > 0) m_children.push_back(child);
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
    if (QuitRequested() && !m_pFullScreen->Run().active) exit(0);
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
        bool closedForGoneWindow = false;
        while (!dialog->Ended()) {
            Fl::wait(LOOP_TICK_S);
            Fl::flush();  // draw now, so that the paint below follows the drawing at once
            if (!focused && dialog->Drawn()) {
                focused = true;
                TakeKeyboardFocus(m_pDisplay, dialog->Xid());
            }
            CheckQuitOutsideRun();
            vt::ReapChildren(m_children);
            // A window destroyed under a run (PeekMessageA saw it go): nothing is left to show
            // the dialog in, so it ends the way its close box ends it, once.
            if (dialog->IsWindowDestroyed() && !closedForGoneWindow) {
                closedForGoneWindow = true;
                dialog->QueueCommand(BN_CLICKED, IDCANCEL);
            }
            dialog->Deliver();
        }
    }
    intptr_t result = dialog->Result();
    m_dialogs.erase(std::find(m_dialogs.begin(), m_dialogs.end(), dialog.get()));
    dialog.reset();
    // The keyboard goes back to the dialog below, as it would under a window manager.
    if (X11Dialog* below = ActiveDialog()) TakeKeyboardFocus(m_pDisplay, below->Xid());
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
    X11Dialog* running = m_pFullScreen->Run().active ? ActiveDialog() : nullptr;
    if (running) m_pFullScreen->ShowPointerForBox();
    // A quit signal closes the box; what follows decides how to end (a run restores first).
    RunMessageBox(text ? text : "", caption ? caption : "Error", dialog, running != nullptr,
                  QuitRequested);
    if (running) m_pFullScreen->HidePointerAfterBox(*running);
    if (dialog) TakeKeyboardFocus(m_pDisplay, dialog->Xid());
    return IDOK;
}

// ---- window placement and painting ----

BOOL X11Windows::SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT) {
    X11Dialog* dialog = FindDialog(hwnd);
    if (!dialog || !dialog->Xid()) return FALSE;
    const bool running = m_pFullScreen->Run().active;
    if (cx <= 0 || cy <= 0) {
        // An empty rectangle is no place for a window; but the way out of a run must still
        // give back the screen, the keyboard and the pointer, so there it becomes one pixel.
        if (insertAfter != HWND_NOTOPMOST && !running) return FALSE;
        cx = std::max(cx, 1);
        cy = std::max(cy, 1);
    }
    Window window = dialog->Xid();
    if (insertAfter == HWND_TOPMOST && CoversScreen(m_pDisplay, x, y, cx, cy)) {
        m_pFullScreen->Cover(*dialog, x, y, cx, cy, GetTickCount());
    } else if (insertAfter == HWND_NOTOPMOST || running) {
        m_pFullScreen->Uncover(*dialog, x, y, cx, cy);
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
    m_paint.dialog = dialog;
    return reinterpret_cast<HDC>(&m_paint);
}

void X11Windows::EndPaint(HWND) { m_paint.dialog = nullptr; }

BOOL X11Windows::DrawIcon(HDC dc, int x, int y, HICON icon) {
    if (dc != reinterpret_cast<HDC>(&m_paint) || !m_paint.dialog || !icon) return FALSE;
    Fl_Window& window = m_paint.dialog->Window();
    if (!window.shown()) return FALSE;
    window.make_current();
    const_cast<Fl_RGB_Image*>(reinterpret_cast<const X11Icon*>(icon)->big)->draw(x, y);
    return TRUE;
}

void X11Windows::DefaultPaint(HWND) {
    // FLTK has drawn the window and its controls already.
}

// ---- pointer, keyboard, clock ----

HCURSOR X11Windows::SetCursor(HCURSOR cursor) {
    const bool wasHidden = m_pFullScreen->SetCursorHidden(cursor == nullptr, ActiveDialog());
    return wasHidden ? nullptr : ARROW_CURSOR;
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
    XEvent event;
    // Another client destroyed the covering window: the grabs went with it, and no key will
    // ever reach it. End the run as a key does, so that it gives everything back.
    if (dialog->IsWindowDestroyed() ||
        (m_pFullScreen->Run().active && XCheckTypedWindowEvent(m_pDisplay, window, DestroyNotify, &event))) {
        dialog->WindowDestroyed();
        if (msg) *msg = found;
        return TRUE;
    }
    m_pFullScreen->RetryGrab(*dialog, GetTickCount());
    m_pFullScreen->HoldCover(*dialog, GetTickCount());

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

BOOL X11Windows::QueryPerformanceCounter(LARGE_INTEGER* count) {
    timespec now{};
    if (!count || clock_gettime(CLOCK_MONOTONIC, &now) != 0) return FALSE;
    count->QuadPart = static_cast<LONGLONG>(now.tv_sec) * 1000000000 + now.tv_nsec;
    return TRUE;
}

BOOL X11Windows::QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (!frequency) return FALSE;
    frequency->QuadPart = 1000000000;
    return TRUE;
}

}  // namespace vt
