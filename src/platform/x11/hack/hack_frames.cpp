// The frames of velvettide (what they do and lack: hack_frames.h).
#include "platform/x11/hack/hack_frames.h"

#include <new>

#include "platform/common/dib_format.h"
#include "render/tick_source.h"
#include "saver/frame_rate.h"

namespace vt::hack {

namespace {

// The layout the engine's frame buffer holds its pixels in.
PixelLayout LayoutOfBuffer(const FrameBuffer& buffer) { return DescribeDib(buffer.m_bmi).layout; }

}  // namespace

// The saver's rule, for the depth the saver would measure on such a screen.
int32_t BufferDepthForLayout(const PixelLayout& layout) {
    if (layout == LAYOUT_565) return BufferDepthFor(16);
    // 5-5-5 screens get their own layout; 8-bit colour-mapped ones go through the 5-5-5 cube.
    if (layout == LAYOUT_555) return BufferDepthFor(15);
    if (layout == LAYOUT_PALETTE8) return BufferDepthFor(8);
    return BufferDepthFor(24);
}

HackFrames::HackFrames(Display* display, Window window, Visual* visual, int depth,
                       const SaverSettings& settings, bool alwaysShowRate)
    : m_pDisplay(display),
      m_window(window),
      m_settings(settings),
      m_surface(display, window, visual, depth),
      m_rate(alwaysShowRate) {
    m_nBufferDepth = BufferDepthForLayout(m_surface.Layout());
    // A converter from the buffer's layout, which only the depth decides.
    FrameBuffer probe(1, 1, m_nBufferDepth, nullptr);
    m_bUsable = m_surface.PrepareFor(LayoutOfBuffer(probe));

    XGCValues values{};
    values.foreground = m_surface.PixelOfRgb(0x00FFFFFF);  // the saver's white text
    values.graphics_exposures = False;
    m_gc = XCreateGC(display, window, GCForeground | GCGraphicsExposures, &values);
    if (XFontStruct* font = XQueryFont(display, XGContextFromGC(m_gc))) {
        m_nFontAscent = font->ascent;
        XFreeFontInfo(nullptr, font, 1);  // one structure: its per-character table goes too
    }
}

HackFrames::~HackFrames() {
    if (m_gc) XFreeGC(m_pDisplay, m_gc);
}

bool HackFrames::Resize(int width, int height) {
    m_pEngine.reset();
    m_pBuffer = nullptr;
    try {
        m_pEngine = std::make_unique<PlasmaEngine>();
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_pBuffer = m_surface.NewFrame(width, height, m_nBufferDepth);
    if (!m_pBuffer) return false;
    SteadyTickSource clock;
    m_pEngine->Setup(m_pBuffer, &m_settings, clock);
    return true;
}

bool HackFrames::Draw(int width, int height) {
    if (width <= 0 || height <= 0) return true;  // nothing to draw on yet
    if (!m_pBuffer || m_pBuffer->m_nWidth != width || m_pBuffer->m_nHeight != height) {
        if (!Resize(width, height)) return false;
    }
    m_pEngine->DrawFrame();
    return true;
}

bool HackFrames::Put(int64_t shownNs) {
    if (!m_pBuffer) return true;  // nothing drawn yet
    if (!m_surface.Put(*m_pBuffer, m_gc)) return false;
    DrawRate(m_pBuffer->m_nHeight, shownNs);
    return true;
}

void HackFrames::DrawRate(int height, int64_t shownNs) {
    const std::string& rate = m_rate.OnFrame(shownNs);
    if (rate.empty()) return;
    XDrawString(m_pDisplay, m_window, m_gc, 10, height - 30 + m_nFontAscent, rate.c_str(),
                static_cast<int>(rate.size()));
    XFlush(m_pDisplay);
}

}  // namespace vt::hack
