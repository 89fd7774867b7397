// Icon 128 as FLTK images (what it does and lacks: x11_icon.h).
#include "platform/x11/x11_icon.h"

#include <FL/Fl_RGB_Image.H>

#include "platform/common/icon_art.h"

namespace vt {

const X11Icon& ApplicationIcon() {
    // Fl_RGB_Image keeps a pointer to the pixels, which therefore live in static storage. The
    // images are never freed: one that was drawn holds an X pixmap, and freeing that during
    // exit processing would talk to a display that may already be gone.
    static unsigned char bigPixels[X11Icon::BIG * X11Icon::BIG * 4];
    static unsigned char smallPixels[X11Icon::SMALL * X11Icon::SMALL * 4];
    static const X11Icon icon = [] {
        DrawIconArt(X11Icon::BIG, bigPixels);
        DrawIconArt(X11Icon::SMALL, smallPixels);
        return X11Icon{new Fl_RGB_Image(bigPixels, X11Icon::BIG, X11Icon::BIG, 4),
                       new Fl_RGB_Image(smallPixels, X11Icon::SMALL, X11Icon::SMALL, 4)};
    }();
    return icon;
}

}  // namespace vt
