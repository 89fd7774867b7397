// Frame blocks: the memory a frame buffer's pixels live in, shared with the X server, so that
// a frame whose layout is the screen's own goes out as a bare XShmPutImage of the block
// itself, with no conversion and no copy on our side.
//
//   implements: blocks in MIT-SHM segments, each attached to the server and marked for
//               removal at once (a killed saver leaves no segment behind); finding the block
//               a pointer lies in; an image header over a block for XShmPutImage
//   lacks:      blocks on a server without MIT-SHM or one that cannot attach our segments
//               (a remote display): Alloc answers nullptr and the heap is used, and frames
//               are converted into the screen image as before
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/x11/x11_shm_segment.h"

namespace vt {

class X11FrameBlocks {
public:
    // `trySharedMemory`: the server offers MIT-SHM (it may still refuse our segments).
    X11FrameBlocks(Display* display, Visual* visual, int depth, bool trySharedMemory);
    ~X11FrameBlocks();
    X11FrameBlocks(const X11FrameBlocks&) = delete;
    X11FrameBlocks& operator=(const X11FrameBlocks&) = delete;

    // A zero-filled block of `bytes` bytes the server can read, or nullptr (no MIT-SHM, a
    // refused attach, no memory): the caller then uses ordinary memory.
    void* Alloc(size_t bytes);
    // Detaches and frees a block Alloc gave; anything else is left alone.
    void Free(void* block);

    // An image of width x rows pixels at `stride` bytes a row whose pixels start at `pixels`,
    // ready for XShmPutImage, when all of it lies inside one block and the server reads rows
    // of that stride; nullptr otherwise. Valid until the block is freed or the next call.
    XImage* ImageOver(const uint8_t* pixels, int width, int rows, long stride);
    // The segment of the block `pointer` lies in, -1 when it lies in none (for tests).
    int SegmentOf(const void* pointer) const;

private:
    struct Block {
        X11ShmSegment segment;
        XImage* image = nullptr;  // the header ImageOver made last for this block
    };
    Block* Find(const void* pointer, size_t length) const;
    void Release(Block& block);

    Display* m_pDisplay;
    Visual* m_pVisual;
    int m_nDepth;
    bool m_bTryShm;
    std::vector<std::unique_ptr<Block>> m_blocks;
};

}  // namespace vt
