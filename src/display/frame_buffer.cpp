#include "display/frame_buffer.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/window_services.h"
#include "platform/display_services.h"
#include "platform/platform.h"

namespace vt {

namespace {
void ShowFailure(const char* text) { Win().MessageBoxA(nullptr, text, nullptr, MB_OK); }
}  // namespace

void FrameBuffer::Describe(int32_t width, int32_t height, int32_t depth) {
    std::memset(&m_bmi, 0, sizeof m_bmi);
    m_nDepth = depth;

    BITMAPINFOHEADER& h = m_bmi.bmiHeader;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    h.biHeight = static_cast<LONG>(0u - static_cast<uint32_t>(height));  // negative: top row first
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>((depth + 3) & 0x3C);
    h.biCompression = depth == 16 ? BI_BITFIELDS : BI_RGB;
    if (depth == 16) {
        m_bmi.bmiColors[0] = 0x0000F800;
        m_bmi.bmiColors[1] = 0x000007E0;
        m_bmi.bmiColors[2] = 0x0000001F;
    }

    m_nWidth = width;
    m_nHeight = height;
    m_nBytesPerPixel = (depth + 7) / 8;
    m_nPitch = (width * m_nBytesPerPixel) & ~1;
}

FrameBuffer::FrameBuffer(int32_t width, int32_t height, int32_t depth, int32_t inMemory) {
    Describe(width, height, depth);
    if (inMemory) {
        // Cleared, so that pixels the renderer never writes show black rather than leftovers.
        m_pBlock.reset(AllocateFramePixels(BlockBytes(width, height, depth)));
        m_pBits = m_pBlock.get();
        return;
    }

    m_hMemDC = Gdi().CreateCompatibleDC(nullptr);
    if (!m_hMemDC) ShowFailure("Could not create device context");
    void* bits = nullptr;
    m_hBitmap = Gdi().CreateDIBSection(m_hMemDC, &m_bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!m_hBitmap) {
        ShowFailure("Could not create bitmap");
        return;
    }
    m_pBits = static_cast<uint8_t*>(bits);
    // With no memory DC there is nothing to select into, so there is no old bitmap either.
    if (m_hMemDC) m_hOldBitmap = Gdi().SelectObject(m_hMemDC, m_hBitmap);
}

FrameBuffer::FrameBuffer(int32_t width, int32_t height, uint32_t* pixels) {
    Describe(width, height, 32);
    m_pBits = reinterpret_cast<uint8_t*>(pixels);
}

FrameBuffer::FrameBuffer(int32_t width, int32_t height, int32_t depth, uint8_t* pixels) {
    Describe(width, height, depth);
    m_pBits = pixels;
}

// Sized for the stride a DIB reader assumes (rows rounded up to four bytes), not just
// m_nPitch x height: for a 2-byte buffer of odd width the two differ, and StretchDIBits would
// otherwise read past the block.
size_t FrameBuffer::BlockBytes(int32_t width, int32_t height, int32_t depth) {
    FrameBuffer shape(0, 0, nullptr);
    shape.Describe(width, height, depth);
    const size_t rows = height > 0 ? static_cast<size_t>(height) : 0;
    const size_t bytes = rows * static_cast<size_t>(std::max(shape.DibStride(), shape.m_nPitch));
    return bytes == 0 ? 1 : bytes;
}

FrameBuffer::~FrameBuffer() {
    if (m_hMemDC && m_hOldBitmap) Gdi().SelectObject(m_hMemDC, m_hOldBitmap);
    if (m_hMemDC) Gdi().DeleteDC(m_hMemDC);
    if (m_hBitmap) Gdi().DeleteObject(m_hBitmap);
    // The memory variant's block goes with m_pBlock.
}

void FrameBuffer::BlockFree::operator()(uint8_t* pixels) const {
    FreeFramePixels(pixels);
}

int32_t FrameBuffer::DibStride() const {
    const int64_t row = static_cast<int64_t>(m_nWidth > 0 ? m_nWidth : 0) * m_nBytesPerPixel;
    return static_cast<int32_t>((row + 3) & ~int64_t{3});
}

}  // namespace vt
