// Compiled in the Windows build only: every constant, structure and handle value of our seam
// (platform/win_types.h) equals its Windows counterpart, so the Win32 backend may pass them
// straight through. Nothing here runs; a mismatch fails the build.
//
// Our constants are read first, before <windows.h> turns their names into macros; then each is
// compared with what the macro of the same name says.
#include <cstddef>

#include "platform/win_types.h"

#define VT_SEAM_CONSTANTS(X) \
    X(FALSE) \
    X(TRUE) \
    X(HORZRES) \
    X(VERTRES) \
    X(BITSPIXEL) \
    X(VREFRESH) \
    X(BI_RGB) \
    X(BI_BITFIELDS) \
    X(DIB_RGB_COLORS) \
    X(SRCCOPY) \
    X(TRANSPARENT) \
    X(OPAQUE) \
    X(DM_BITSPERPEL) \
    X(DM_PELSWIDTH) \
    X(DM_PELSHEIGHT) \
    X(DISP_CHANGE_SUCCESSFUL) \
    X(DISP_CHANGE_FAILED) \
    X(DISP_CHANGE_BADMODE) \
    X(WM_SETICON) \
    X(WM_PAINT) \
    X(WM_ICONERASEBKGND) \
    X(WM_QUERYDRAGICON) \
    X(WM_KEYDOWN) \
    X(WM_SYSKEYDOWN) \
    X(WM_COMMAND) \
    X(EM_SETSEL) \
    X(BM_GETCHECK) \
    X(BM_SETCHECK) \
    X(TBM_GETPOS) \
    X(TBM_SETPOS) \
    X(PM_NOREMOVE) \
    X(PM_REMOVE) \
    X(ICON_SMALL) \
    X(ICON_BIG) \
    X(BN_CLICKED) \
    X(EN_CHANGE) \
    X(IDOK) \
    X(IDCANCEL) \
    X(MB_OK) \
    X(SW_HIDE) \
    X(SM_CXICON) \
    X(SM_CYICON) \
    X(WS_POPUP) \
    X(WS_CHILD) \
    X(WS_VISIBLE) \
    X(WS_CAPTION) \
    X(WS_BORDER) \
    X(WS_VSCROLL) \
    X(WS_SYSMENU) \
    X(WS_GROUP) \
    X(WS_TABSTOP) \
    X(WS_EX_CLIENTEDGE) \
    X(WS_EX_APPWINDOW) \
    X(DS_SETFONT) \
    X(DS_MODALFRAME) \
    X(BS_PUSHBUTTON) \
    X(BS_DEFPUSHBUTTON) \
    X(BS_AUTOCHECKBOX) \
    X(SS_CENTER) \
    X(SS_RIGHT) \
    X(SS_CENTERIMAGE) \
    X(ES_MULTILINE) \
    X(ES_AUTOVSCROLL) \
    X(ES_READONLY) \
    X(TBS_BOTH) \
    X(TBS_NOTICKS)

namespace vt::ours {
#define VT_CAPTURE(name) constexpr auto name##_value = ::vt::name;
VT_SEAM_CONSTANTS(VT_CAPTURE)
#undef VT_CAPTURE
}  // namespace vt::ours

#include "platform/win32/win32_api.h"

namespace vt {
namespace {

#define VT_COMPARE(name) \
    static_assert(static_cast<long long>(ours::name##_value) == static_cast<long long>(name), #name);
VT_SEAM_CONSTANTS(VT_COMPARE)
#undef VT_COMPARE

// HWND_TOPMOST and HWND_NOTOPMOST are casts, compared where the program runs (the Win32
// backend's tests).

// The scalar types: same size and signedness.
template <class A, class B>
constexpr bool SameScalar = sizeof(A) == sizeof(B) && (A(-1) < A(0)) == (B(-1) < B(0));
static_assert(SameScalar<vt::BOOL, ::BOOL>);
static_assert(SameScalar<vt::LONG, ::LONG>);
static_assert(SameScalar<vt::UINT, ::UINT>);
static_assert(SameScalar<vt::DWORD, ::DWORD>);
static_assert(SameScalar<vt::WORD, ::WORD>);
static_assert(SameScalar<vt::BYTE, ::BYTE>);
static_assert(SameScalar<vt::COLORREF, ::COLORREF>);
static_assert(SameScalar<vt::WPARAM, ::WPARAM>);
static_assert(SameScalar<vt::LPARAM, ::LPARAM>);
static_assert(SameScalar<vt::LRESULT, ::LRESULT>);
static_assert(sizeof(vt::HWND) == sizeof(::HWND) && sizeof(vt::HDC) == sizeof(::HDC));

// The structures: the fields the program uses at the offsets Windows reads them from.
#define VT_SAME_FIELD(type, field) static_assert(offsetof(vt::type, field) == offsetof(::type, field), #type "." #field)
static_assert(sizeof(vt::POINT) == sizeof(::POINT));
VT_SAME_FIELD(POINT, x);
VT_SAME_FIELD(POINT, y);
static_assert(sizeof(vt::RECT) == sizeof(::RECT));
VT_SAME_FIELD(RECT, left);
VT_SAME_FIELD(RECT, top);
VT_SAME_FIELD(RECT, right);
VT_SAME_FIELD(RECT, bottom);
static_assert(sizeof(vt::BITMAPINFOHEADER) == sizeof(::BITMAPINFOHEADER));
VT_SAME_FIELD(BITMAPINFOHEADER, biWidth);
VT_SAME_FIELD(BITMAPINFOHEADER, biHeight);
VT_SAME_FIELD(BITMAPINFOHEADER, biPlanes);
VT_SAME_FIELD(BITMAPINFOHEADER, biBitCount);
VT_SAME_FIELD(BITMAPINFOHEADER, biCompression);
VT_SAME_FIELD(BITMAPINFOHEADER, biSizeImage);
VT_SAME_FIELD(BITMAPINFOHEADER, biClrUsed);
VT_SAME_FIELD(BITMAPINFO, bmiColors);
// Windows' DEVMODEA ends with the two panning members; ours stops before them (148 bytes), the
// form the program declares in dmSize.
static_assert(offsetof(::DEVMODEA, dmPanningWidth) == sizeof(vt::DEVMODEA));
VT_SAME_FIELD(DEVMODEA, dmSpecVersion);
VT_SAME_FIELD(DEVMODEA, dmSize);
VT_SAME_FIELD(DEVMODEA, dmDriverExtra);
VT_SAME_FIELD(DEVMODEA, dmFields);
VT_SAME_FIELD(DEVMODEA, dmBitsPerPel);
VT_SAME_FIELD(DEVMODEA, dmPelsWidth);
VT_SAME_FIELD(DEVMODEA, dmPelsHeight);
VT_SAME_FIELD(DEVMODEA, dmDisplayFlags);
VT_SAME_FIELD(DEVMODEA, dmDisplayFrequency);
VT_SAME_FIELD(DEVMODEA, dmReserved2);
#undef VT_SAME_FIELD

}  // namespace
}  // namespace vt
