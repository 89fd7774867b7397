// An off-screen picture in one pixel depth, described by a bitmap header: in plain memory
// (what the renderer draws into, copied to the screen with StretchDIBits) or as a DIB section
// selected into a memory DC (the run's copy of the screen, copied with BitBlt).
//
// Pixel layouts, little-endian, top row first:
//   15: bit 15 zero, red 14-10, green 9-5, blue 4-0
//   16: red 15-11, green 10-5, blue 4-0
//   32: 0x00RRGGBB
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/win_types.h"

namespace vt {

class FrameBuffer {
public:
    // inMemory non-zero: the memory variant; zero: a DIB section in a memory DC. Failures of
    // the DIB-section variant are reported by message box and leave the handles none.
    FrameBuffer(int32_t width, int32_t height, int32_t depth, int32_t inMemory);
    // A 32-bit buffer over pixels someone else owns and keeps (a compositor's shared memory,
    // rows width x 4 bytes apart), so that frames are drawn where they are shown. m_pBits may
    // be pointed at another block of the same size between frames.
    FrameBuffer(int32_t width, int32_t height, uint32_t* pixels);
    // The same at `depth`, over a block of at least BlockBytes(width, height, depth) bytes
    // (an X server's shared memory, in which the frame goes out as it lies).
    FrameBuffer(int32_t width, int32_t height, int32_t depth, uint8_t* pixels);
    // The bytes the memory variant's pixel block takes for width x height at `depth`.
    static size_t BlockBytes(int32_t width, int32_t height, int32_t depth);
    ~FrameBuffer();
    FrameBuffer(const FrameBuffer&) = delete;
    FrameBuffer& operator=(const FrameBuffer&) = delete;

    // The row stride a DIB reader assumes: width x bytes per pixel rounded up to 4.
    int32_t DibStride() const;

    HBITMAP m_hBitmap = nullptr;
    HBITMAP m_hOldBitmap = nullptr;
    HDC m_hMemDC = nullptr;
    uint8_t* m_pBits = nullptr;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    int32_t m_nPitch = 0;  // width x bytes per pixel with bit 0 cleared
    int32_t m_nBytesPerPixel = 0;
    int32_t m_nDepth = 0;
    BITMAPINFO m_bmi{};

private:
    // The header and the sizes of a width x height picture at `depth`, top row first.
    void Describe(int32_t width, int32_t height, int32_t depth);
    // The memory variant's pixel block, from AllocateFramePixels.
    struct BlockFree {
        void operator()(uint8_t* pixels) const;
    };
    std::unique_ptr<uint8_t, BlockFree> m_pBlock;
};

}  // namespace vt
