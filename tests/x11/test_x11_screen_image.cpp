// The screen image on a private Xvfb: the shared-memory segment frames are put from is marked
// for removal as soon as it is attached, so that a killed saver leaves none behind.
#include <gtest/gtest.h>
// After GoogleTest: Xlib defines None and Status as macros.
#include "platform/x11/x11_screen_image.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <vector>

#include "x11_test_support.h"

namespace vt {
namespace {

using namespace x11test;

TEST(X11ScreenImage, SegmentIsMarkedForRemovalWhileAttached) {
    XvfbServer& server = ServerFor(24);
    if (!server.Running()) GTEST_SKIP() << "Xvfb is not available";
    Display* display = XOpenDisplay(server.Name().c_str());
    ASSERT_NE(display, nullptr);
    const int screen = DefaultScreen(display);
    int id = -1;
    {
        X11ScreenImage image(display, DefaultVisual(display, screen), DefaultDepth(display, screen),
                             XShmQueryExtension(display));
        ASSERT_TRUE(image.Ensure(16, 8, 16, 8));
        ASSERT_TRUE(image.UsesSharedMemory());
        id = image.SharedMemoryId();
        ASSERT_GE(id, 0);

        // A frame still goes out through it.
        PixelConverter copy;
        ASSERT_TRUE(copy.Prepare(LAYOUT_8888, LAYOUT_8888));
        std::vector<uint32_t> frame(16 * 8, 0x00ABCDEF);
        PixelView source{reinterpret_cast<uint8_t*>(frame.data()), 64, 16, 8, LAYOUT_8888};
        GC gc = XCreateGC(display, DefaultRootWindow(display), 0, nullptr);
        EXPECT_TRUE(image.Put(DefaultRootWindow(display), gc, source, {0, 0, 0, 0, 16, 8}, copy, false));
        XFreeGC(display, gc);

        shmid_ds status{};
        ASSERT_EQ(shmctl(id, IPC_STAT, &status), 0);
        EXPECT_TRUE(status.shm_perm.mode & SHM_DEST) << "not marked for removal";
        EXPECT_GE(status.shm_nattch, 1u) << "marked, but no longer attached";
    }
    // Detached everywhere, the segment is gone.
    XSync(display, False);
    shmid_ds status{};
    EXPECT_NE(shmctl(id, IPC_STAT, &status), 0);
    XCloseDisplay(display);
}

}  // namespace
}  // namespace vt
