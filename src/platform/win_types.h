// The few Windows types and constants that the program speaks in, defined here as our own so
// that portable code never includes a platform header. Values match the Windows ones, so the
// Win32 backend can pass them straight through; handles are opaque pointers to types that
// only a backend defines.
//
// Beside <windows.h> (in the Win32 backend, in either order of inclusion) the constants are
// the real ones: <windows.h> defines them as macros, so each of ours is declared only where
// no macro of that name exists yet, and a Win32-only check compares every one of ours with
// its Windows value. The types and handles stay our own (in namespace vt), distinct from the
// Windows ones of the same names.
#pragma once

#include <cstdint>

namespace vt {

using BOOL = int32_t;
using LONG = int32_t;
using LONGLONG = int64_t;
using UINT = uint32_t;
using DWORD = uint32_t;
using WORD = uint16_t;
using BYTE = uint8_t;
using COLORREF = uint32_t;  // 0x00BBGGRR
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

#ifndef FALSE
constexpr BOOL FALSE = 0;
#endif
#ifndef TRUE
constexpr BOOL TRUE = 1;
#endif

// The separator between a directory and a file name in the paths the program builds (the
// Windows and system directories followed by the file's name).
#ifdef _WIN32
constexpr char PATH_SEPARATOR = '\\';
#else
constexpr char PATH_SEPARATOR = '/';
#endif

// ---- opaque handles: each backend gives the tag types a meaning of its own ----
struct WindowTag;
struct DeviceContextTag;
struct BitmapTag;
struct IconTag;
struct CursorTag;
using HWND = WindowTag*;
using HDC = DeviceContextTag*;
using HBITMAP = BitmapTag*;
using HICON = IconTag*;
using HCURSOR = CursorTag*;

struct POINT {
    LONG x;
    LONG y;
};

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

// A 64-bit count as QueryPerformanceCounter gives it (only the whole of it is used).
struct LARGE_INTEGER {
    LONGLONG QuadPart;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

#pragma pack(push, 2)
struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPINFOHEADER) == 40);

// The header followed by room for 256 colour words: the three masks of a BI_BITFIELDS bitmap
// sit in the first three.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    DWORD bmiColors[256];
};
static_assert(sizeof(BITMAPINFO) == 1064);

// DEVMODEA in the form that ends after dmReserved2 (no panning members): 148 bytes, laid out
// as Windows lays it out. The printer/position union is kept as raw bytes.
struct DEVMODEA {
    BYTE dmDeviceName[32];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    BYTE dmUnion[16];
    int16_t dmColor;
    int16_t dmDuplex;
    int16_t dmYResolution;
    int16_t dmTTOption;
    int16_t dmCollate;
    BYTE dmFormName[32];
    WORD dmLogPixels;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFlags;
    DWORD dmDisplayFrequency;
    DWORD dmICMMethod;
    DWORD dmICMIntent;
    DWORD dmMediaType;
    DWORD dmDitherType;
    DWORD dmReserved1;
    DWORD dmReserved2;
};
static_assert(sizeof(DEVMODEA) == 148);

// ---- GDI ----
#ifndef HORZRES
constexpr int HORZRES = 8;
#endif
#ifndef VERTRES
constexpr int VERTRES = 10;
#endif
#ifndef BITSPIXEL
constexpr int BITSPIXEL = 12;
#endif
#ifndef VREFRESH
constexpr int VREFRESH = 116;
#endif
#ifndef BI_RGB
constexpr DWORD BI_RGB = 0;
#endif
#ifndef BI_BITFIELDS
constexpr DWORD BI_BITFIELDS = 3;
#endif
#ifndef DIB_RGB_COLORS
constexpr UINT DIB_RGB_COLORS = 0;
#endif
#ifndef SRCCOPY
constexpr DWORD SRCCOPY = 0x00CC0020;
#endif
#ifndef TRANSPARENT
constexpr int TRANSPARENT = 1;
#endif
#ifndef OPAQUE
constexpr int OPAQUE = 2;
#endif
#ifndef DM_BITSPERPEL
constexpr DWORD DM_BITSPERPEL = 0x00040000;
#endif
#ifndef DM_PELSWIDTH
constexpr DWORD DM_PELSWIDTH = 0x00080000;
#endif
#ifndef DM_PELSHEIGHT
constexpr DWORD DM_PELSHEIGHT = 0x00100000;
#endif
#ifndef DISP_CHANGE_SUCCESSFUL
constexpr LONG DISP_CHANGE_SUCCESSFUL = 0;
#endif
#ifndef DISP_CHANGE_FAILED
constexpr LONG DISP_CHANGE_FAILED = -1;
#endif
#ifndef DISP_CHANGE_BADMODE
constexpr LONG DISP_CHANGE_BADMODE = -2;
#endif

// ---- messages ----
#ifndef WM_SETICON
constexpr UINT WM_SETICON = 0x0080;
#endif
#ifndef WM_PAINT
constexpr UINT WM_PAINT = 0x000F;
#endif
#ifndef WM_ICONERASEBKGND
constexpr UINT WM_ICONERASEBKGND = 0x0027;
#endif
#ifndef WM_QUERYDRAGICON
constexpr UINT WM_QUERYDRAGICON = 0x0037;
#endif
#ifndef WM_KEYDOWN
constexpr UINT WM_KEYDOWN = 0x0100;
#endif
#ifndef WM_SYSKEYDOWN
constexpr UINT WM_SYSKEYDOWN = 0x0104;
#endif
#ifndef WM_COMMAND
constexpr UINT WM_COMMAND = 0x0111;
#endif
#ifndef EM_SETSEL
constexpr UINT EM_SETSEL = 0x00B1;
#endif
#ifndef BM_GETCHECK
constexpr UINT BM_GETCHECK = 0x00F0;
#endif
#ifndef BM_SETCHECK
constexpr UINT BM_SETCHECK = 0x00F1;
#endif
#ifndef TBM_GETPOS
constexpr UINT TBM_GETPOS = 0x0400;
#endif
#ifndef TBM_SETPOS
constexpr UINT TBM_SETPOS = 0x0405;
#endif
#ifndef PM_NOREMOVE
constexpr UINT PM_NOREMOVE = 0x0000;
#endif
#ifndef PM_REMOVE
constexpr UINT PM_REMOVE = 0x0001;
#endif
#ifndef ICON_SMALL
constexpr WPARAM ICON_SMALL = 0;
#endif
#ifndef ICON_BIG
constexpr WPARAM ICON_BIG = 1;
#endif

// ---- notifications and command IDs ----
#ifndef BN_CLICKED
constexpr UINT BN_CLICKED = 0;
#endif
#ifndef EN_CHANGE
constexpr UINT EN_CHANGE = 0x0300;
#endif
#ifndef IDOK
constexpr int IDOK = 1;
#endif
#ifndef IDCANCEL
constexpr int IDCANCEL = 2;
#endif

// ---- message boxes ----
#ifndef MB_OK
constexpr UINT MB_OK = 0x00000000;
#endif

// ---- window placement ----
// HWND_TOPMOST and HWND_NOTOPMOST as Windows defines them: (HWND)-1 and (HWND)-2.
#ifndef HWND_TOPMOST
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(intptr_t{-1});
#endif
#ifndef HWND_NOTOPMOST
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(intptr_t{-2});
#endif
#ifndef SW_HIDE
constexpr int SW_HIDE = 0;
#endif
#ifndef SM_CXICON
constexpr int SM_CXICON = 11;
#endif
#ifndef SM_CYICON
constexpr int SM_CYICON = 12;
#endif

// ---- window, dialog and control styles (as in the dialog templates) ----
#ifndef WS_POPUP
constexpr DWORD WS_POPUP = 0x80000000;
#endif
#ifndef WS_CHILD
constexpr DWORD WS_CHILD = 0x40000000;
#endif
#ifndef WS_VISIBLE
constexpr DWORD WS_VISIBLE = 0x10000000;
#endif
#ifndef WS_CAPTION
constexpr DWORD WS_CAPTION = 0x00C00000;
#endif
#ifndef WS_BORDER
constexpr DWORD WS_BORDER = 0x00800000;
#endif
#ifndef WS_VSCROLL
constexpr DWORD WS_VSCROLL = 0x00200000;
#endif
#ifndef WS_SYSMENU
constexpr DWORD WS_SYSMENU = 0x00080000;
#endif
#ifndef WS_GROUP
constexpr DWORD WS_GROUP = 0x00020000;
#endif
#ifndef WS_TABSTOP
constexpr DWORD WS_TABSTOP = 0x00010000;
#endif
#ifndef WS_EX_CLIENTEDGE
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
#endif
#ifndef WS_EX_APPWINDOW
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
#endif
#ifndef DS_SETFONT
constexpr DWORD DS_SETFONT = 0x00000040;
#endif
#ifndef DS_MODALFRAME
constexpr DWORD DS_MODALFRAME = 0x00000080;
#endif
#ifndef BS_PUSHBUTTON
constexpr DWORD BS_PUSHBUTTON = 0x00000000;
#endif
#ifndef BS_DEFPUSHBUTTON
constexpr DWORD BS_DEFPUSHBUTTON = 0x00000001;
#endif
#ifndef BS_AUTOCHECKBOX
constexpr DWORD BS_AUTOCHECKBOX = 0x00000003;
#endif
#ifndef SS_CENTER
constexpr DWORD SS_CENTER = 0x00000001;
#endif
#ifndef SS_RIGHT
constexpr DWORD SS_RIGHT = 0x00000002;
#endif
#ifndef SS_CENTERIMAGE
constexpr DWORD SS_CENTERIMAGE = 0x00000200;
#endif
#ifndef ES_MULTILINE
constexpr DWORD ES_MULTILINE = 0x00000004;
#endif
#ifndef ES_AUTOVSCROLL
constexpr DWORD ES_AUTOVSCROLL = 0x00000040;
#endif
#ifndef ES_READONLY
constexpr DWORD ES_READONLY = 0x00000800;
#endif
#ifndef TBS_BOTH
constexpr DWORD TBS_BOTH = 0x00000008;
#endif
#ifndef TBS_NOTICKS
constexpr DWORD TBS_NOTICKS = 0x00000010;
#endif

}  // namespace vt
