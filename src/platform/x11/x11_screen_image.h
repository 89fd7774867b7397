// The screen image: where frames are converted to the screen's pixels and sent from, and
// where pictures of the screen come back in.
//
//   implements: an image shared with the server through MIT-SHM (XShmPutImage), the segment
//               marked for removal as soon as it is attached, so that a killed saver leaves
//               none behind; plain XPutImage from ordinary memory when the server has no
//               MIT-SHM or cannot attach our segment (a remote server); one image per screen
//               size, reused by every frame; XGetImage of the root for copies from the
//               screen; servers that want pixels most significant byte first
//   lacks:      XShmGetImage (copies from the screen are rare: one per run); a put never
//               waits for the server to finish reading without XSync (no completion events)
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include "platform/common/blit_clip.h"
#include "platform/x11/x11_convert.h"
#include "platform/x11/x11_shm_segment.h"

namespace vt {

class X11ScreenImage {
public:
    // `trySharedMemory`: the server offers MIT-SHM (it may still refuse our segment).
    X11ScreenImage(Display* display, Visual* visual, int depth, bool trySharedMemory);
    ~X11ScreenImage();
    X11ScreenImage(const X11ScreenImage&) = delete;
    X11ScreenImage& operator=(const X11ScreenImage&) = delete;

    // Makes sure the image holds at least width x height pixels, made no smaller than
    // minWidth x minHeight (the screen), so that frames of one size never make another.
    bool Ensure(int width, int height, int minWidth, int minHeight);
    // Converts the rectangle r of `source` into the image (swapping bytes when the server
    // wants them so) and puts it on `window` at (r.dx, r.dy); returns once the server has
    // read it, so that the next frame may overwrite the image.
    bool Put(Window window, GC gc, const PixelView& source, const BlitRect& r,
             const PixelConverter& converter, bool swapBytes);
    bool UsesSharedMemory() const { return m_bTryShm; }
    // The shared segment in use, -1 when there is none (no image yet, or plain XPutImage).
    int SharedMemoryId() const { return m_segment.Id(); }

private:
    bool CreateShared(int width, int height);
    void Free();

    Display* m_pDisplay;
    Visual* m_pVisual;
    int m_nDepth;
    bool m_bTryShm;  // once refused, always refused on this connection
    XImage* m_pImage = nullptr;
    X11ShmSegment m_segment;  // the image's pixels while they are shared
};

// What a copy from the screen came to. A server may have no pixels of the screen to give: a
// rootless Xwayland, where the compositor shows each window itself and the root is never
// drawn, refuses to read the root (BadMatch) however it is asked. That is no failure of the
// copy; there was no picture to take.
enum class ScreenRead { COPIED, NO_PIXELS, FAILED };

// Copies the rectangle (r.sx, r.sy, r.w, r.h) of the root window into `target` at (r.dx,
// r.dy), converting from the screen's `layout` (swapping bytes first when the server sends
// them so). NO_PIXELS (the target untouched) when the server will not read a rectangle that
// lies inside the root; FAILED when it refuses otherwise (the root shrank) or sends another
// pixel size.
ScreenRead GetFromScreen(Display* display, Window root, const PixelLayout& layout, bool swapBytes,
                         const PixelConverter& converter, const PixelView& target, const BlitRect& r);

}  // namespace vt
