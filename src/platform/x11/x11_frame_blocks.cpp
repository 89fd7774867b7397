// Frame blocks shared with the X server (what they do and lack: x11_frame_blocks.h).
#include "platform/x11/x11_frame_blocks.h"

#include <algorithm>

namespace vt {

X11FrameBlocks::X11FrameBlocks(Display* display, Visual* visual, int depth, bool trySharedMemory)
    : m_pDisplay(display), m_pVisual(visual), m_nDepth(depth), m_bTryShm(trySharedMemory && display) {}

X11FrameBlocks::~X11FrameBlocks() {
    for (auto& block : m_blocks) Release(*block);
}

void* X11FrameBlocks::Alloc(size_t bytes) {
    if (!m_bTryShm || bytes == 0) return nullptr;
    auto block = std::make_unique<Block>();
    // The server only ever reads frames.
    switch (block->segment.Create(m_pDisplay, bytes, true)) {
    case X11ShmSegment::Made::ATTACHED:
        break;
    case X11ShmSegment::Made::REFUSED:
        m_bTryShm = false;  // once refused, always refused on this connection
        return nullptr;
    case X11ShmSegment::Made::NO_SEGMENT:
        return nullptr;  // no segment this size: the heap will do
    }
    // A new segment is zero-filled, as the caller expects.
    m_blocks.push_back(std::move(block));
    return m_blocks.back()->segment.Address();
}

void X11FrameBlocks::Release(Block& block) {
    if (block.image) {
        block.image->data = nullptr;  // the segment is not XDestroyImage's to free
        XDestroyImage(block.image);
        block.image = nullptr;
    }
    block.segment.Release();
}

void X11FrameBlocks::Free(void* pointer) {
    const auto it = std::find_if(m_blocks.begin(), m_blocks.end(), [pointer](const auto& b) {
        return b->segment.Address() == pointer;
    });
    if (it == m_blocks.end()) return;
    Release(**it);
    m_blocks.erase(it);
}

// The block that holds all `length` bytes from `pointer` (a single byte for SegmentOf).
X11FrameBlocks::Block* X11FrameBlocks::Find(const void* pointer, size_t length) const {
    const auto* p = static_cast<const char*>(pointer);
    for (const auto& block : m_blocks) {
        const char* start = block->segment.Address();
        const size_t bytes = block->segment.Bytes();
        if (p >= start && p < start + bytes && length <= static_cast<size_t>(start + bytes - p))
            return block.get();
    }
    return nullptr;
}

int X11FrameBlocks::SegmentOf(const void* pointer) const {
    const Block* block = Find(pointer, 1);
    return block ? block->segment.Id() : -1;
}

XImage* X11FrameBlocks::ImageOver(const uint8_t* pixels, int width, int rows, long stride) {
    if (width <= 0 || rows <= 0 || stride <= 0) return nullptr;
    Block* block = Find(pixels, static_cast<size_t>(stride) * static_cast<size_t>(rows));
    if (!block) return nullptr;
    char* data = reinterpret_cast<char*>(const_cast<uint8_t*>(pixels));
    XImage* image = block->image;
    if (!image || image->data != data || image->width != width || image->height != rows) {
        if (image) {
            image->data = nullptr;
            XDestroyImage(image);
        }
        // Only a header: XShmCreateImage makes no request, and the pixels stay where they are.
        image = XShmCreateImage(m_pDisplay, m_pVisual, static_cast<unsigned>(m_nDepth), ZPixmap,
                                data, block->segment.Info(), static_cast<unsigned>(width),
                                static_cast<unsigned>(rows));
        block->image = image;
    }
    // The server reads rows at the stride Xlib works out for the visual; a buffer laid out
    // at another goes the converting way.
    if (!image || image->bytes_per_line != stride) return nullptr;
    return image;
}

}  // namespace vt
