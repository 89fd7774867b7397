// Icon 128, the application icon (platform/common/icon_art.h), drawn once at 32x32 and 16x16
// for the window manager (_NET_WM_ICON through FLTK) and for DrawIcon.
//
//   implements: both sizes, made on first use and kept for the life of the process
//   lacks:      other icon resources (LoadIconA answers nullptr for any other number)
#pragma once

class Fl_RGB_Image;

namespace vt {

struct X11Icon {
    static constexpr int BIG = 32;
    static constexpr int SMALL = 16;
    const Fl_RGB_Image* big;
    const Fl_RGB_Image* small;
};

// The one application icon, made on first use; lives until the process ends.
const X11Icon& ApplicationIcon();

}  // namespace vt
