// <windows.h> for the Win32 backend, and the conversions between our seam's types and the
// Windows ones. The seam's handles are opaque pointers of our own and its structures are laid
// out as Windows lays them out (win32_constants_check.cpp proves it), so a handle or a
// structure crosses the seam by a cast and nothing is translated.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "platform/win_types.h"

namespace vt::win32 {

inline ::HWND ToWin(vt::HWND hwnd) { return reinterpret_cast<::HWND>(hwnd); }
inline vt::HWND FromWin(::HWND hwnd) { return reinterpret_cast<vt::HWND>(hwnd); }
inline ::HDC ToWin(vt::HDC dc) { return reinterpret_cast<::HDC>(dc); }
inline vt::HDC FromWin(::HDC dc) { return reinterpret_cast<vt::HDC>(dc); }
inline ::HBITMAP ToWin(vt::HBITMAP bitmap) { return reinterpret_cast<::HBITMAP>(bitmap); }
inline vt::HBITMAP FromWin(::HBITMAP bitmap) { return reinterpret_cast<vt::HBITMAP>(bitmap); }
inline ::HICON ToWin(vt::HICON icon) { return reinterpret_cast<::HICON>(icon); }
inline vt::HICON FromWin(::HICON icon) { return reinterpret_cast<vt::HICON>(icon); }
// Windows' HCURSOR is its HICON, ours are two types: these two are named apart.
inline ::HCURSOR ToWinCursor(vt::HCURSOR cursor) { return reinterpret_cast<::HCURSOR>(cursor); }
inline vt::HCURSOR FromWinCursor(::HCURSOR cursor) { return reinterpret_cast<vt::HCURSOR>(cursor); }

inline const ::BITMAPINFO* ToWin(const vt::BITMAPINFO* info) {
    return reinterpret_cast<const ::BITMAPINFO*>(info);
}
inline ::DEVMODEA* ToWin(vt::DEVMODEA* mode) { return reinterpret_cast<::DEVMODEA*>(mode); }

inline vt::RECT FromWin(const ::RECT& r) {
    return {static_cast<vt::LONG>(r.left), static_cast<vt::LONG>(r.top),
            static_cast<vt::LONG>(r.right), static_cast<vt::LONG>(r.bottom)};
}
inline vt::POINT FromWin(const ::POINT& p) {
    return {static_cast<vt::LONG>(p.x), static_cast<vt::LONG>(p.y)};
}

// The program's own module: its resources (icon 128) live there.
inline ::HINSTANCE ProgramModule() { return ::GetModuleHandleA(nullptr); }

// The running file's full path, however long (GetModuleFileNameA cuts it to the buffer).
inline std::string ModulePath() {
    std::vector<char> path(MAX_PATH);
    DWORD length = 0;
    while ((length = ::GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()))) ==
               path.size() &&
           path.size() < 32768)
        path.resize(path.size() * 2);
    return std::string(path.data(), length);
}

}  // namespace vt::win32
