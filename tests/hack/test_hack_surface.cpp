// The display mode's frames on their window: in a window whose layout is the frame's own (the
// default visual, another TrueColor one, 32-bit ARGB) the frame goes out of the shared block
// it was drawn in, with no conversion and no copy; where the server reads rows at another
// stride, or has no MIT-SHM, it is converted as before. Either way the window holds exactly
// the frame's pixels (opaque in an ARGB window). On private Xvfb servers; skipped without.
#include <gtest/gtest.h>
// After GoogleTest: Xlib defines None and Status as macros.
#include <X11/Xutil.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/x11/hack/hack_frames.h"
#include "platform/x11/hack/hack_surface.h"
#include "x11/xvfb_server.h"

namespace vt::hack {
namespace {

enum class Kind { Default, OtherTrueColor, Argb };

struct SurfaceCase {
    const char* name;
    int serverDepth;
    Kind kind;
    int width;
    bool withShm;
    bool direct;
};

const SurfaceCase kCases[] = {
    {"default24", 24, Kind::Default, 101, true, true},
    {"other24", 24, Kind::OtherTrueColor, 64, true, true},
    {"argb32", 24, Kind::Argb, 37, true, true},
    {"default16", 16, Kind::Default, 100, true, true},
    {"default16_odd", 16, Kind::Default, 101, true, false},  // rows padded to 4 bytes
    {"other16", 16, Kind::OtherTrueColor, 50, true, true},
    {"default15", 15, Kind::Default, 64, true, true},
    {"argb32_on16", 16, Kind::Argb, 64, true, true},
    {"default24_no_shm", 24, Kind::Default, 64, false, false},
};

class HackSurfacePut : public testing::TestWithParam<SurfaceCase> {
protected:
    void SetUp() override {
        const SurfaceCase& c = GetParam();
        std::vector<std::string> extra;
        if (!c.withShm) extra = {"-extension", "MIT-SHM"};
        m_pServer = std::make_unique<XvfbServer>(160, 120, c.serverDepth, extra);
        if (!m_pServer->Running()) GTEST_SKIP() << "Xvfb is not available";
        m_pDisplay = XOpenDisplay(m_pServer->Name().c_str());
        ASSERT_NE(m_pDisplay, nullptr);
    }
    void TearDown() override {
        if (m_pDisplay) XCloseDisplay(m_pDisplay);
    }

    // A visual of the kind asked for, or none.
    bool FindVisual(Kind kind, XVisualInfo& out) {
        const int screen = DefaultScreen(m_pDisplay);
        Visual* fallback = DefaultVisual(m_pDisplay, screen);
        XVisualInfo query{};
        query.screen = screen;
        int count = 0;
        XVisualInfo* all = XGetVisualInfo(m_pDisplay, VisualScreenMask, &query, &count);
        bool found = false;
        for (int i = 0; i < count && !found; ++i) {
            const XVisualInfo& v = all[i];
            const bool isDefault = v.visual == fallback;
            found = kind == Kind::Default ? isDefault
                    : kind == Kind::Argb  ? v.c_class == TrueColor && v.depth == 32
                                          : !isDefault && v.c_class == TrueColor &&
                                               v.depth == DefaultDepth(m_pDisplay, screen);
            if (found) out = v;
        }
        XFree(all);
        return found;
    }

    Display* m_pDisplay = nullptr;
    std::unique_ptr<XvfbServer> m_pServer;
};

TEST_P(HackSurfacePut, WindowHoldsTheFrame) {
    const SurfaceCase& c = GetParam();
    XVisualInfo visual{};
    ASSERT_TRUE(FindVisual(c.kind, visual)) << "the server offers no such visual";
    const int height = 9;
    XSetWindowAttributes attributes{};
    attributes.colormap = XCreateColormap(m_pDisplay, DefaultRootWindow(m_pDisplay), visual.visual, AllocNone);
    attributes.border_pixel = 0;
    const Window window =
        XCreateWindow(m_pDisplay, DefaultRootWindow(m_pDisplay), 0, 0, static_cast<unsigned>(c.width), height, 0,
                      visual.depth, InputOutput, visual.visual, CWColormap | CWBorderPixel, &attributes);
    XMapWindow(m_pDisplay, window);
    XSync(m_pDisplay, False);

    HackSurface surface(m_pDisplay, window, visual.visual, visual.depth);
    const int32_t depth = BufferDepthForLayout(surface.Layout());
    FrameBuffer* frame = surface.NewFrame(c.width, height, depth);
    ASSERT_TRUE(frame && frame->m_pBits);
    ASSERT_TRUE(surface.PrepareFor(surface.Layout()));
    // Every pixel different, within the frame's colour fields.
    const int bytes = frame->m_nBytesPerPixel;
    const uint32_t fields = depth == 32 ? 0x00FFFFFFu : depth == 16 ? 0xFFFFu : 0x7FFFu;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const uint32_t v = ((static_cast<uint32_t>(x) * 2654435761u) ^ (static_cast<uint32_t>(y) * 40503u)) & fields;
            std::memcpy(frame->m_pBits + y * frame->m_nPitch + x * bytes, &v, static_cast<size_t>(bytes));
        }

    const GC gc = XCreateGC(m_pDisplay, window, 0, nullptr);
    ASSERT_TRUE(surface.Put(*frame, gc));
    EXPECT_EQ(surface.DirectPuts(), c.direct ? 1 : 0);

    XImage* image = XGetImage(m_pDisplay, window, 0, 0, static_cast<unsigned>(c.width), height, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    const uint32_t alpha = visual.depth == 32 ? 0xFF000000u : 0;
    int wrong = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < c.width; ++x) {
            uint32_t v = 0;
            std::memcpy(&v, frame->m_pBits + y * frame->m_nPitch + x * bytes, static_cast<size_t>(bytes));
            wrong += static_cast<uint32_t>(XGetPixel(image, x, y)) != ((v & fields) | alpha);
        }
    EXPECT_EQ(wrong, 0) << "pixels of the window that are not the frame's";
    XDestroyImage(image);
    XFreeGC(m_pDisplay, gc);
}

INSTANTIATE_TEST_SUITE_P(Windows, HackSurfacePut, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vt::hack
