#include "platform/win32/win32_windows.h"

#include <cstdlib>
#include <exception>
#include <vector>

#include "platform/common/window_answers.h"
#include "platform/win32/dialog_resource.h"
#include "platform/win32/win32_api.h"

#include <shlobj.h>

namespace vt {

using win32::FromWin;
using win32::ToWin;

// The run state of the window services.
struct Win32Windows::State {
    // The paint bracket in progress (one at a time: the program never nests them).
    ::HWND paintWindow = nullptr;
    ::PAINTSTRUCT paint{};
    // The control whose text the program is setting: its EN_CHANGE is not the user's.
    ::HWND settingText = nullptr;
    // The single-instance mutex, held open while these services live, which is the life of
    // the process (the system lets go of it when the process ends, however it ends).
    ::HANDLE instanceLock = nullptr;
};

namespace {

// What a dialog's procedure needs; lives on DoModal's stack while the dialog runs.
struct ModalDialog {
    DialogEvents* events;
    Win32Windows::State* state;
    std::exception_ptr failure;  // thrown by a handler, thrown on once the dialog has ended
};

// Centred over the owner, or over the screen's work area without one, as the framework
// centres a dialog that its WM_INITDIALOG left where the template put it.
void Centre(::HWND dialog) {
    ::RECT area{};
    if (::HWND owner = ::GetWindow(dialog, GW_OWNER); owner && ::IsWindowVisible(owner))
        ::GetWindowRect(owner, &area);
    else
        ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    ::RECT rect{};
    ::GetWindowRect(dialog, &rect);
    const int x = area.left + ((area.right - area.left) - (rect.right - rect.left)) / 2;
    const int y = area.top + ((area.bottom - area.top) - (rect.bottom - rect.top)) / 2;
    ::SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR Handle(ModalDialog& modal, ::HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        ::RECT before{};
        ::GetWindowRect(hwnd, &before);
        const BOOL result = modal.events->OnInitDialogMessage(FromWin(hwnd));
        ::RECT after{};
        ::GetWindowRect(hwnd, &after);
        if (::EqualRect(&before, &after)) Centre(hwnd);
        return result;
    }
    case WM_COMMAND: {
        const UINT notification = HIWORD(wParam);
        if (notification == EN_CHANGE && reinterpret_cast<::HWND>(lParam) == modal.state->settingText)
            return TRUE;
        modal.events->OnCommandMessage(notification, static_cast<int16_t>(LOWORD(wParam)));
        return TRUE;
    }
    case WM_PAINT:
        modal.events->OnPaintMessage();
        return TRUE;
    case WM_QUERYDRAGICON:
        // The one message whose answer is the procedure's own result; none: the system's.
        return reinterpret_cast<INT_PTR>(modal.events->OnQueryDragIconMessage());
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK DialogProc(::HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) ::SetWindowLongPtrA(hwnd, DWLP_USER, lParam);
    auto* modal = reinterpret_cast<ModalDialog*>(::GetWindowLongPtrA(hwnd, DWLP_USER));
    // Messages before WM_INITDIALOG (WM_SETFONT and the like), and any after a failure.
    if (modal == nullptr || modal->failure) return FALSE;
    // An exception must not unwind through the system's own frames: it ends the dialog here
    // and DoModal throws it on, so whatever the handler had made is unwound all the same.
    try {
        return Handle(*modal, hwnd, message, wParam, lParam);
    } catch (...) {
        modal->failure = std::current_exception();
        ::EndDialog(hwnd, -1);
        return TRUE;
    }
}

// The user's own folder for the settings: the roaming application data of the user the program
// runs as, which that user may always write (the Windows directory needs an administrator).
// Empty when the system cannot say where it is.
std::string UserSettingsFolder() {
    char appData[MAX_PATH] = {};
    if (::SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData) != S_OK ||
        appData[0] == 0)
        return {};
    std::string folder = appData;
    if (folder.back() != '\\') folder += '\\';
    return folder + "Velvet Tide";
}

}  // namespace

Win32Windows::Win32Windows() : m_pState(std::make_unique<State>()) {
    // The sliders are trackbars, a common control: registered before any dialog is made.
    ::INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
}

Win32Windows::~Win32Windows() {
    if (m_pState->instanceLock) ::CloseHandle(m_pState->instanceLock);
}

// ---- process and start-up ----

const char* Win32Windows::GetCommandLineA() { return ::GetCommandLineA(); }

// The framework's m_pszExeName: the running file's name without its folder and extension.
std::string Win32Windows::GetExeName() {
    std::string name = win32::ModulePath();
    if (const size_t slash = name.find_last_of("\\/:"); slash != std::string::npos) name.erase(0, slash + 1);
    if (const size_t dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
    return name;
}

UINT Win32Windows::GetSystemDirectoryA(char* buffer, UINT size) {
    return ::GetSystemDirectoryA(buffer, size);
}

UINT Win32Windows::GetWindowsDirectoryA(char* buffer, UINT size) {
    return ::GetWindowsDirectoryA(buffer, size);
}

UINT Win32Windows::GetSettingsDirectoryA(char* buffer, UINT size) {
    const std::string folder = UserSettingsFolder();
    if (folder.empty()) {
        if (buffer && size > 0) buffer[0] = 0;
        return 0;
    }
    return AnswerPath(folder, buffer, size);
}

// The system's own directories are always there; the user's settings folder is made here, one
// level (its parent, the application data folder, is the system's).
BOOL Win32Windows::MakeFolderFor(const char* file) {
    if (file == nullptr) return FALSE;
    const std::string folder = UserSettingsFolder();
    const std::string path = file;
    const bool settings = !folder.empty() && path.size() > folder.size() && path[folder.size()] == '\\' &&
                          ::CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, path.c_str(),
                                           static_cast<int>(folder.size()), folder.c_str(),
                                           static_cast<int>(folder.size())) == CSTR_EQUAL;
    if (!settings) return TRUE;
    if (::CreateDirectoryA(folder.c_str(), nullptr)) return TRUE;
    const ::DWORD attributes = ::GetFileAttributesA(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? TRUE : FALSE;
}

BOOL Win32Windows::Enable3dControlsStatic() { return TRUE; }

HWND Win32Windows::FindWindowA(const char* className, const char* title) {
    return FromWin(::FindWindowA(className, title));
}

// Creating a named mutex is atomic: of two copies started at the same moment, exactly one makes
// it and the other is told it already exists. A mutex that cannot be made at all decides
// nothing, and the window lookup alone stands.
BOOL Win32Windows::ClaimSingleInstance(const char* name) {
    if (m_pState->instanceLock) return TRUE;  // this process holds it already
    ::HANDLE mutex = ::CreateMutexA(nullptr, FALSE, name);
    if (!mutex) return TRUE;
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(mutex);
        return FALSE;
    }
    m_pState->instanceLock = mutex;
    return TRUE;
}

void Win32Windows::ShellExecuteA(HWND hwnd, const char* verb, const char* file,
                                 const char* parameters, const char* directory, int show) {
    ::ShellExecuteA(ToWin(hwnd), verb, file, parameters, directory, show);
}

void Win32Windows::exit(int code) { std::exit(code); }

// ---- modal dialogs ----

intptr_t Win32Windows::DoModal(const DialogTemplate& tmpl, HWND parent, DialogEvents& events) {
    // DialogBoxIndirectParamA wants the template on a DWORD boundary: a vector of DWORDs.
    const std::vector<uint8_t> bytes = EncodeDialogResource(tmpl);
    std::vector<DWORD> aligned((bytes.size() + 3) / 4);
    std::copy(bytes.begin(), bytes.end(), reinterpret_cast<uint8_t*>(aligned.data()));
    ModalDialog modal{&events, m_pState.get(), nullptr};
    const INT_PTR result = ::DialogBoxIndirectParamA(
        win32::ProgramModule(), reinterpret_cast<const ::DLGTEMPLATE*>(aligned.data()),
        ToWin(parent), DialogProc, reinterpret_cast<LPARAM>(&modal));
    if (modal.failure) std::rethrow_exception(modal.failure);
    return result;
}

BOOL Win32Windows::EndDialog(HWND hwnd, intptr_t result) { return ::EndDialog(ToWin(hwnd), result); }

HWND Win32Windows::GetDlgItem(HWND hwnd, int id) { return FromWin(::GetDlgItem(ToWin(hwnd), id)); }

BOOL Win32Windows::SetWindowTextA(HWND hwnd, const char* text) {
    State& s = *m_pState;
    ::HWND previous = s.settingText;
    s.settingText = ToWin(hwnd);
    const BOOL result = ::SetWindowTextA(ToWin(hwnd), text);
    s.settingText = previous;
    return result;
}

LRESULT Win32Windows::SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageA(ToWin(hwnd), message, wParam, lParam);
}

BOOL Win32Windows::PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostMessageA(ToWin(hwnd), message, wParam, lParam);
}

int Win32Windows::MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
    return ::MessageBoxA(ToWin(owner), text, caption, type);
}

// ---- window placement and painting ----

BOOL Win32Windows::SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy,
                                UINT flags) {
    return ::SetWindowPos(ToWin(hwnd), ToWin(insertAfter), x, y, cx, cy, flags);
}

BOOL Win32Windows::GetWindowRect(HWND hwnd, RECT* rect) {
    ::RECT r{};
    const BOOL ok = ::GetWindowRect(ToWin(hwnd), &r);
    if (ok && rect) *rect = FromWin(r);
    return ok;
}

BOOL Win32Windows::GetClientRect(HWND hwnd, RECT* rect) {
    ::RECT r{};
    const BOOL ok = ::GetClientRect(ToWin(hwnd), &r);
    if (ok && rect) *rect = FromWin(r);
    return ok;
}

BOOL Win32Windows::IsIconic(HWND hwnd) { return ::IsIconic(ToWin(hwnd)); }

int Win32Windows::GetSystemMetrics(int index) { return ::GetSystemMetrics(index); }

HICON Win32Windows::LoadIconA(int resourceId) {
    return FromWin(::LoadIconA(win32::ProgramModule(), MAKEINTRESOURCEA(resourceId)));
}

HDC Win32Windows::BeginPaint(HWND hwnd) {
    State& s = *m_pState;
    s.paintWindow = ToWin(hwnd);
    return FromWin(::BeginPaint(s.paintWindow, &s.paint));
}

void Win32Windows::EndPaint(HWND hwnd) {
    State& s = *m_pState;
    if (s.paintWindow != ToWin(hwnd)) return;
    ::EndPaint(s.paintWindow, &s.paint);
    s.paintWindow = nullptr;
}

BOOL Win32Windows::DrawIcon(HDC dc, int x, int y, HICON icon) {
    return ::DrawIcon(ToWin(dc), x, y, ToWin(icon));
}

// DefWindowProc, not DefDlgProc: the latter would hand the message back to our procedure.
void Win32Windows::DefaultPaint(HWND hwnd) { ::DefWindowProcA(ToWin(hwnd), WM_PAINT, 0, 0); }

// ---- pointer, keyboard, clock ----

HCURSOR Win32Windows::SetCursor(HCURSOR cursor) {
    return win32::FromWinCursor(::SetCursor(win32::ToWinCursor(cursor)));
}

BOOL Win32Windows::GetCursorPos(POINT* point) {
    ::POINT p{};
    const BOOL ok = ::GetCursorPos(&p);
    if (ok && point) *point = FromWin(p);
    return ok;
}

BOOL Win32Windows::PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax,
                                UINT removeFlags) {
    ::MSG m{};
    const BOOL found = ::PeekMessageA(&m, ToWin(hwnd), filterMin, filterMax, removeFlags);
    if (found && msg) {
        *msg = {FromWin(m.hwnd), m.message, m.wParam, m.lParam, m.time, FromWin(m.pt)};
    }
    return found;
}

DWORD Win32Windows::GetTickCount() { return ::GetTickCount(); }

BOOL Win32Windows::QueryPerformanceCounter(LARGE_INTEGER* count) {
    ::LARGE_INTEGER now;
    if (!count || !::QueryPerformanceCounter(&now)) return FALSE;
    count->QuadPart = now.QuadPart;
    return TRUE;
}

BOOL Win32Windows::QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    ::LARGE_INTEGER perSecond;
    if (!frequency || !::QueryPerformanceFrequency(&perSecond)) return FALSE;
    frequency->QuadPart = perSecond.QuadPart;
    return TRUE;
}

}  // namespace vt
