// The screen image (what it does and lacks: x11_screen_image.h).
#include "platform/x11/x11_screen_image.h"

#include <algorithm>
#include <cstdlib>

#include "platform/x11/x11_error_trap.h"

namespace vt {

// ---- the image ----

X11ScreenImage::X11ScreenImage(Display* display, Visual* visual, int depth, bool trySharedMemory)
    : m_pDisplay(display), m_pVisual(visual), m_nDepth(depth), m_bTryShm(trySharedMemory) {}

X11ScreenImage::~X11ScreenImage() { Free(); }

void X11ScreenImage::Free() {
    if (!m_pImage) return;
    if (m_segment.Attached()) {
        m_pImage->data = nullptr;  // not XDestroyImage's to free: it is the shared segment
        m_segment.Release();
    }
    XDestroyImage(m_pImage);
    m_pImage = nullptr;
}

bool X11ScreenImage::CreateShared(int width, int height) {
    // Only a header so far: it learns where its pixels are once the segment is made.
    m_pImage = XShmCreateImage(m_pDisplay, m_pVisual, static_cast<unsigned>(m_nDepth), ZPixmap,
                               nullptr, m_segment.Info(), static_cast<unsigned>(width),
                               static_cast<unsigned>(height));
    if (!m_pImage) return false;
    const size_t bytes = static_cast<size_t>(m_pImage->bytes_per_line) * m_pImage->height;
    // A server on another machine, or one that may not see our segment, refuses the attach:
    // the caller falls back to XPutImage.
    if (m_segment.Create(m_pDisplay, bytes, false) != X11ShmSegment::Made::ATTACHED) {
        XDestroyImage(m_pImage);
        m_pImage = nullptr;
        return false;
    }
    m_pImage->data = m_segment.Address();
    return true;
}

bool X11ScreenImage::Ensure(int width, int height, int minWidth, int minHeight) {
    if (m_pImage && m_pImage->width >= width && m_pImage->height >= height) return true;
    Free();
    width = std::max(width, minWidth);
    height = std::max(height, minHeight);
    if (m_bTryShm && CreateShared(width, height)) return true;
    m_bTryShm = false;
    m_pImage = XCreateImage(m_pDisplay, m_pVisual, static_cast<unsigned>(m_nDepth), ZPixmap, 0,
                            nullptr, static_cast<unsigned>(width), static_cast<unsigned>(height),
                            32, 0);
    if (!m_pImage) return false;
    // XDestroyImage frees the data with free(), so it comes from malloc.
    m_pImage->data =
        static_cast<char*>(std::malloc(static_cast<size_t>(m_pImage->bytes_per_line) * height));
    if (!m_pImage->data) {
        XDestroyImage(m_pImage);
        m_pImage = nullptr;
        return false;
    }
    return true;
}

bool X11ScreenImage::Put(Window window, GC gc, const PixelView& source, const BlitRect& r,
                         const PixelConverter& converter, bool swapBytes) {
    if (!m_pImage || m_pImage->width < r.w || m_pImage->height < r.h) return false;
    auto* data = reinterpret_cast<uint8_t*>(m_pImage->data);
    const long stride = m_pImage->bytes_per_line;
    const int bytes = m_pImage->bits_per_pixel / 8;
    for (int y = 0; y < r.h; ++y) {
        uint8_t* row = data + y * stride;
        converter.ConvertRow(source.Row(r.sy + y, r.sx), row, r.w);
        if (swapBytes) SwapPixelBytes(row, r.w, bytes);
    }
    const auto w = static_cast<unsigned>(r.w), h = static_cast<unsigned>(r.h);
    if (m_segment.Attached())
        XShmPutImage(m_pDisplay, window, gc, m_pImage, 0, 0, r.dx, r.dy, w, h, False);
    else
        XPutImage(m_pDisplay, window, gc, m_pImage, 0, 0, r.dx, r.dy, w, h);
    // The server has read the segment (so the next frame may overwrite it) and shown the frame.
    XSync(m_pDisplay, False);
    return true;
}

// ---- pictures of the screen ----

namespace {

// Whether the rectangle lies inside the root as it is now: a read that failed for one that
// does failed for want of pixels, not of room.
bool InsideRoot(Display* display, Window root, const BlitRect& r) {
    Window ignoredRoot;
    int x, y;
    unsigned width, height, border, depth;
    if (!XGetGeometry(display, root, &ignoredRoot, &x, &y, &width, &height, &border, &depth)) return false;
    return r.sx >= 0 && r.sy >= 0 && r.sx + r.w <= static_cast<int>(width) && r.sy + r.h <= static_cast<int>(height);
}

}  // namespace

ScreenRead GetFromScreen(Display* display, Window root, const PixelLayout& layout, bool swapBytes,
                         const PixelConverter& converter, const PixelView& target, const BlitRect& r) {
    XImage* shot = nullptr;
    bool badMatch = false;
    {
        X11ErrorTrap trap(display);  // the rectangle is inside the root, but the root may shrink
        shot = XGetImage(display, root, r.sx, r.sy, static_cast<unsigned>(r.w),
                         static_cast<unsigned>(r.h), AllPlanes, ZPixmap);
        if (trap.Failed()) {
            badMatch = trap.FirstErrorCode() == BadMatch;
            if (shot) XDestroyImage(shot);
            shot = nullptr;
        }
    }
    if (!shot) return badMatch && InsideRoot(display, root, r) ? ScreenRead::NO_PIXELS : ScreenRead::FAILED;
    const bool usable = shot->bits_per_pixel == layout.bytesPerPixel * 8;
    for (int y = 0; usable && y < r.h; ++y) {
        auto* row = reinterpret_cast<uint8_t*>(shot->data) + y * static_cast<long>(shot->bytes_per_line);
        if (swapBytes) SwapPixelBytes(row, r.w, layout.bytesPerPixel);
        converter.ConvertRow(row, target.Row(r.dy + y, r.dx), r.w);
    }
    XDestroyImage(shot);
    return usable ? ScreenRead::COPIED : ScreenRead::FAILED;
}

}  // namespace vt
