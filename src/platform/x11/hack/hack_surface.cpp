// Where velvettide's frames meet its window (what it does and lacks: hack_surface.h).
#include "platform/x11/hack/hack_surface.h"

#include <X11/extensions/XShm.h>

#include <bit>
#include <cstring>
#include <new>

#include "platform/common/dib_format.h"

namespace vt::hack {

namespace {

constexpr size_t PIXEL_ALIGNMENT = 64;

bool HasSharedMemory(Display* display) { return XShmQueryExtension(display) == True; }

int BitsPerPixelOfDepth(Display* display, int depth) {
    int bitsPerPixel = 0, count = 0;
    if (XPixmapFormatValues* formats = XListPixmapFormats(display, &count)) {
        for (int i = 0; i < count; ++i)
            if (formats[i].depth == depth) bitsPerPixel = formats[i].bits_per_pixel;
        XFree(formats);
    }
    return bitsPerPixel;
}

}  // namespace

PixelLayout LayoutOfVisual(Display* display, const Visual* visual, int depth) {
    if (!visual || visual->c_class != TrueColor) return {};
    return {static_cast<uint32_t>(visual->red_mask), static_cast<uint32_t>(visual->green_mask),
            static_cast<uint32_t>(visual->blue_mask), BitsPerPixelOfDepth(display, depth) / 8};
}

HackSurface::HackSurface(Display* display, Window window, Visual* visual, int depth)
    : m_pDisplay(display),
      m_window(window),
      m_blocks(display, visual, depth, HasSharedMemory(display)),
      m_image(display, visual, depth, HasSharedMemory(display)) {
    const int screen = DefaultScreen(display);
    if (visual == DefaultVisual(display, screen)) {
        // The screen's own visual: the display side knows it, colour-mapped ones included.
        m_colours.emplace(display, screen);
        m_layout = m_colours->Layout();
        m_bSwapBytes = m_colours->SwapBytes();
    } else {
        m_layout = LayoutOfVisual(display, visual, depth);
        m_bSwapBytes = (ImageByteOrder(display) == LSBFirst) != (std::endian::native == std::endian::little);
    }
    // An ARGB window (the depth counts an alpha channel): pixels with alpha 0 are see-through
    // under a compositor, so each frame is made opaque.
    if (depth == 32 && m_layout.bytesPerPixel == 4)
        m_alphaBits = ~(m_layout.redMask | m_layout.greenMask | m_layout.blueMask);
}

HackSurface::~HackSurface() { ReleasePixels(); }

void HackSurface::HeapFree::operator()(uint8_t* pixels) const {
    ::operator delete(pixels, std::align_val_t{PIXEL_ALIGNMENT});
}

void HackSurface::ReleasePixels() {
    m_pFrame.reset();
    m_pHeapPixels.reset();
    if (m_pSharedPixels) m_blocks.Free(m_pSharedPixels);
    m_pSharedPixels = nullptr;
}

FrameBuffer* HackSurface::NewFrame(int width, int height, int32_t depth) {
    ReleasePixels();
    const size_t bytes = FrameBuffer::BlockBytes(width, height, depth);
    uint8_t* pixels = static_cast<uint8_t*>(m_blocks.Alloc(bytes));
    if (pixels) {
        m_pSharedPixels = pixels;
    } else {
        // Aligned as the frame buffers' own blocks are, so that rows start on a vector boundary.
        pixels = static_cast<uint8_t*>(::operator new(bytes, std::align_val_t{PIXEL_ALIGNMENT}, std::nothrow));
        if (!pixels) return nullptr;
        std::memset(pixels, 0, bytes);
        m_pHeapPixels.reset(pixels);
    }
    try {
        m_pFrame = std::make_unique<FrameBuffer>(width, height, depth, pixels);
    } catch (const std::bad_alloc&) {
        ReleasePixels();
        return nullptr;
    }
    return m_pFrame.get();
}

bool HackSurface::PrepareFor(const PixelLayout& bufferLayout) {
    if (m_layout == LAYOUT_PALETTE8)
        return m_colours && m_converter.PrepareToPalette(bufferLayout, m_colours->PixelOf555());
    return m_converter.Prepare(bufferLayout, m_layout);
}

unsigned long HackSurface::PixelOfRgb(uint32_t rgb) const {
    if (m_colours)
        return m_colours->PixelOf(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF)) | m_alphaBits;
    return vt::PixelOfRgb(m_layout, rgb) | m_alphaBits;
}

bool HackSurface::Ensure(int width, int height) {
    const int screenWidth = WidthOfScreen(DefaultScreenOfDisplay(m_pDisplay));
    const int screenHeight = HeightOfScreen(DefaultScreenOfDisplay(m_pDisplay));
    return m_image.Ensure(width, height, std::min(width, screenWidth), std::min(height, screenHeight));
}

bool HackSurface::Put(FrameBuffer& frame, GC gc) {
    const PixelLayout source = DescribeDib(frame.m_bmi).layout;
    if (m_alphaBits && source.bytesPerPixel == 4) {
        for (int32_t y = 0; y < frame.m_nHeight; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(frame.m_pBits + static_cast<size_t>(y) * frame.m_nPitch);
            for (int32_t x = 0; x < frame.m_nWidth; ++x) row[x] |= m_alphaBits;
        }
    }
    if (source == m_layout && !m_bSwapBytes && PutDirect(frame, gc)) return true;
    // The converting way; its image is made only once a frame needs it.
    if (!Ensure(frame.m_nWidth, frame.m_nHeight)) return false;
    const PixelView view{frame.m_pBits, frame.m_nPitch, frame.m_nWidth, frame.m_nHeight, source};
    return m_image.Put(m_window, gc, view, BlitRect{0, 0, 0, 0, frame.m_nWidth, frame.m_nHeight}, m_converter,
                       m_bSwapBytes);
}

// The frame's pixels lie in a block the server reads, in the window's own layout: it reads
// them there. XSync returns once it has, so the next frame cannot show half-drawn.
bool HackSurface::PutDirect(const FrameBuffer& frame, GC gc) {
    XImage* image = m_blocks.ImageOver(frame.m_pBits, frame.m_nWidth, frame.m_nHeight, frame.m_nPitch);
    if (!image) return false;
    XShmPutImage(m_pDisplay, m_window, gc, image, 0, 0, 0, 0, static_cast<unsigned>(frame.m_nWidth),
                 static_cast<unsigned>(frame.m_nHeight), False);
    XSync(m_pDisplay, False);
    ++m_nDirectPuts;
    return true;
}

}  // namespace vt::hack
