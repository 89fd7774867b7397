// Frame blocks: a frame buffer's pixels in memory shared with the server. A frame in the
// screen's own layout goes out of its block as it is; every other frame is converted as
// before. Either way the screen shows exactly what a frame from ordinary memory shows.
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "x11_screen_test.h"

namespace vt {
namespace {

using namespace x11test;

struct BlockCase {
    int screenDepth;
    int bufferDepth;
    int width;
    bool direct;  // the screen's own layout and a stride the server reads: no conversion
};

std::string Name(const testing::TestParamInfo<BlockCase>& info) {
    const BlockCase& c = info.param;
    return "screen" + std::to_string(c.screenDepth) + "_frame" + std::to_string(c.bufferDepth) +
           "x" + std::to_string(c.width);
}

// A picture with every pixel different, in the buffer's layout, rows at the DIB stride.
void Paint(uint8_t* bits, int width, int height, int depth) {
    const int bytes = depth == 32 ? 4 : 2;
    const int stride = DibStride(width, depth);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t v = (static_cast<uint32_t>(x) * 2654435761u) ^ (static_cast<uint32_t>(y) * 40503u);
            if (depth == 32) v &= 0x00FFFFFF;
            if (depth == 15) v &= 0x7FFF;
            std::memcpy(bits + y * stride + x * bytes, &v, bytes);
        }
}

class FrameBlocks : public X11ScreenTest<BlockCase> {
protected:
    int ScreenDepth() const override { return GetParam().screenDepth; }
};

// The same frame from a block and from ordinary memory, whole and as a clipped part of it
// (off the screen's left edge, from inside the picture): the screen shows the same pixels.
TEST_P(FrameBlocks, ShowWhatHeapMemoryShows) {
    const BlockCase& c = GetParam();
    const int height = 9;
    const size_t bytes = static_cast<size_t>(DibStride(c.width, c.bufferDepth)) * height;
    auto* block = static_cast<uint8_t*>(m_pGdi->AllocFrameBlock(bytes + 64));
    ASSERT_NE(block, nullptr);
    EXPECT_GE(m_pGdi->FrameBlockSegment(block), 0);
    uint8_t* inBlock = block + 64;  // where the frame memory puts the pixels
    std::vector<uint8_t> ordinary(bytes);
    Paint(inBlock, c.width, height, c.bufferDepth);
    Paint(ordinary.data(), c.width, height, c.bufferDepth);
    const BITMAPINFO info = Header(c.width, -height, c.bufferDepth);

    struct Put { int x, y, cx, cy, sx, sy; };
    const Put puts[] = {{0, 0, c.width, height, 0, 0}, {-2, 3, c.width - 1, height - 4, 1, 2}};
    const std::vector<uint8_t> black(bytes, 0);
    auto show = [&](const Put& p, const uint8_t* bits) {
        m_pGdi->StretchDIBits(m_hScreen, 0, 0, c.width, height, 0, 0, c.width, height,
                              black.data(), &info, DIB_RGB_COLORS, SRCCOPY);
        EXPECT_NE(m_pGdi->StretchDIBits(m_hScreen, p.x, p.y, p.cx, p.cy, p.sx, p.sy, p.cx, p.cy,
                                        bits, &info, DIB_RGB_COLORS, SRCCOPY), 0);
        return RootPixels(0, 0, c.width, height);
    };
    for (const Put& p : puts) {
        SCOPED_TRACE(testing::Message() << "put at " << p.x << "," << p.y);
        const auto fromOrdinary = show(p, ordinary.data());
        const int64_t before = m_pGdi->DirectPuts();
        EXPECT_EQ(show(p, inBlock), fromOrdinary);
        EXPECT_EQ(m_pGdi->DirectPuts(), before + (c.direct ? 1 : 0));
    }
    m_pGdi->FreeFrameBlock(block);
    EXPECT_EQ(m_pGdi->FrameBlockSegment(block), -1);
}

// A block's segment is gone from the system as soon as nothing is attached to it: it is
// marked for removal from the start, so a killed saver leaves none behind.
TEST_P(FrameBlocks, AreMarkedForRemoval) {
    void* block = m_pGdi->AllocFrameBlock(4096);
    ASSERT_NE(block, nullptr);
    shmid_ds info{};
    ASSERT_EQ(shmctl(m_pGdi->FrameBlockSegment(block), IPC_STAT, &info), 0);
    EXPECT_NE(info.shm_perm.mode & SHM_DEST, 0u);
    EXPECT_GE(info.shm_nattch, 1u);
    m_pGdi->FreeFrameBlock(block);
}

INSTANTIATE_TEST_SUITE_P(X11, FrameBlocks,
                         testing::Values(BlockCase{24, 32, 8, true}, BlockCase{24, 32, 7, true},
                                         BlockCase{16, 16, 8, true}, BlockCase{16, 16, 7, true},
                                         BlockCase{15, 15, 8, true}, BlockCase{16, 15, 8, false},
                                         BlockCase{15, 16, 8, false}, BlockCase{16, 32, 8, false},
                                         BlockCase{24, 16, 8, false}),
                         Name);

// Without MIT-SHM (a remote server) there are no blocks: the frame memory uses the heap.
TEST(FrameBlocksWithoutShm, AreNotOffered) {
    static XvfbServer server(64, 48, 24, {"-extension", "MIT-SHM"});
    if (!server.Running()) GTEST_SKIP() << "Xvfb is not available";
    Display* display = XOpenDisplay(server.Name().c_str());
    ASSERT_NE(display, nullptr);
    {
        X11Display gdi(display);
        EXPECT_EQ(gdi.AllocFrameBlock(4096), nullptr);
    }
    XCloseDisplay(display);
}

}  // namespace
}  // namespace vt
