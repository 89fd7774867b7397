// The frames of velvettide (what they do and lack: hack_frames.h).
#include "platform/x11/hack/hack_frames.h"

#include <X11/extensions/XShm.h>

#include <new>

#include "platform/common/dib_format.h"
#include "platform/x11/x11_randr.h"
#include "render/tick_source.h"
#include "saver/frame_rate.h"

namespace vt::hack {

namespace {

constexpr int64_t NS_PER_MS = 1000000;

bool HasSharedMemory(Display* display) { return XShmQueryExtension(display) == True; }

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

HackFrames::HackFrames(Display* display, Window window, const SaverSettings& settings,
                       bool alwaysShowRate)
    : m_pDisplay(display),
      m_window(window),
      m_settings(settings),
      m_bAlwaysShowRate(alwaysShowRate),
      m_colours(display, DefaultScreen(display)),
      m_image(display, DefaultVisual(display, DefaultScreen(display)), DefaultDepth(display, DefaultScreen(display)),
              HasSharedMemory(display)) {
    const PixelLayout& screen = m_colours.Layout();
    m_nBufferDepth = BufferDepthForLayout(screen);
    // A converter from the buffer's layout, which only the depth decides.
    FrameBuffer probe(1, 1, m_nBufferDepth, 1);
    const PixelLayout source = LayoutOfBuffer(probe);
    m_bUsable = screen == LAYOUT_PALETTE8 ? m_converter.PrepareToPalette(source, m_colours.PixelOf555())
                                          : m_converter.Prepare(source, screen);

    XGCValues values{};
    values.foreground = m_colours.PixelOf(0x00FFFFFF);  // the saver's white text
    values.graphics_exposures = False;
    m_gc = XCreateGC(display, window, GCForeground | GCGraphicsExposures, &values);
    if (XFontStruct* font = XQueryFont(display, XGContextFromGC(m_gc))) {
        m_nFontAscent = font->ascent;
        XFreeFontInfo(nullptr, font, 1);  // one structure: its per-character table goes too
    }

    X11Randr randr(display);
    m_pacer.SetPeriod(RefreshPeriodNs(randr.RefreshHz()));
}

HackFrames::~HackFrames() {
    if (m_gc) XFreeGC(m_pDisplay, m_gc);
}

bool HackFrames::Resize(int width, int height) {
    m_pEngine.reset();
    m_pBuffer.reset();
    try {
        m_pBuffer = std::make_unique<FrameBuffer>(width, height, m_nBufferDepth, 1);
        m_pEngine = std::make_unique<PlasmaEngine>();
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!m_pBuffer->m_pBits) return false;
    const int screenWidth = WidthOfScreen(DefaultScreenOfDisplay(m_pDisplay));
    const int screenHeight = HeightOfScreen(DefaultScreenOfDisplay(m_pDisplay));
    if (!m_image.Ensure(width, height, std::min(width, screenWidth), std::min(height, screenHeight)))
        return false;
    SteadyTickSource clock;
    m_pEngine->Setup(m_pBuffer.get(), &m_settings, clock);
    return true;
}

bool HackFrames::Show(int width, int height) {
    if (width <= 0 || height <= 0) return true;  // nothing to draw on yet
    if (!m_pBuffer || m_pBuffer->m_nWidth != width || m_pBuffer->m_nHeight != height) {
        if (!Resize(width, height)) return false;
    }
    m_pEngine->DrawFrame();

    const FrameBuffer& b = *m_pBuffer;
    PixelView view{b.m_pBits, b.m_nPitch, b.m_nWidth, b.m_nHeight, LayoutOfBuffer(b)};
    WaitForShowTime(m_pacer, m_clock);
    m_image.Put(m_window, m_gc, view, BlitRect{0, 0, 0, 0, width, height}, m_converter, m_colours.SwapBytes());
    DrawRate(height);
    return true;
}

// As the saver: the figure of the first frame inside the sixth second, shown until the
// seventh; with -fps the figure of each second, all along.
void HackFrames::DrawRate(int height) {
    const int64_t now = m_clock.NowNs();
    if (m_nFrames++ == 0) m_nStartNs = m_nRateSinceNs = now;
    ++m_nRateFrames;
    const int64_t elapsedMs = (now - m_nStartNs) / NS_PER_MS;
    if (m_bAlwaysShowRate) {
        const int64_t sinceMs = (now - m_nRateSinceNs) / NS_PER_MS;
        if (sinceMs >= 1000) {
            m_strRate = FrameRateText(m_nRateFrames * 1000.0 / sinceMs);
            m_nRateSinceNs = now;
            m_nRateFrames = 0;
        }
    } else if (InFrameRateSecond(elapsedMs)) {
        if (m_strRate.empty()) m_strRate = FrameRateText(m_nFrames * 1000.0 / elapsedMs);
    } else {
        return;
    }
    if (m_strRate.empty()) return;
    XDrawString(m_pDisplay, m_window, m_gc, 10, height - 30 + m_nFontAscent, m_strRate.c_str(),
                static_cast<int>(m_strRate.size()));
    XFlush(m_pDisplay);
}

}  // namespace vt::hack
