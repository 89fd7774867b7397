// The X11 display services on private Xvfb servers of depth 15, 16 and 24 (and 8, and one
// without MIT-SHM): the screen's measures, nearest colours, copies to and from the root (read
// back with XGetImage, not with our own code) and text.
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "x11_screen_test.h"

namespace vt {
namespace {

using namespace x11test;

class X11Screen : public X11ScreenTest<int> {
protected:
    int ScreenDepth() const override { return GetParam(); }

    void Fill(int x, int y, int width, int height, uint32_t pixel32) {
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, pixel32);
        const BITMAPINFO info = Header(width, -height, 32);
        ASSERT_NE(m_pGdi->StretchDIBits(m_hScreen, x, y, width, height, 0, 0, width, height,
                                        pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY), 0);
    }

};

// Six colours in each source format: red, green, blue, white, black and the darkest grey
// every format holds (one step of 5 bits).
const std::map<int, std::vector<uint32_t>> GOLDEN = {
    {15, {0x7C00, 0x03E0, 0x001F, 0x7FFF, 0x0000, 0x0421}},
    {16, {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0x0841}},
    {32, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x080808}},
};
// The screen of depth 15 shows them as 5-5-5, 16 as 5-6-5 and 24 as 0x00RRGGBB.
int GoldenOfScreen(int depth) { return depth == 24 ? 32 : depth; }

TEST_P(X11Screen, MeasuresTheScreen) {
    EXPECT_EQ(m_pGdi->GetDeviceCaps(m_hScreen, HORZRES), SCREEN_W);
    EXPECT_EQ(m_pGdi->GetDeviceCaps(m_hScreen, VERTRES), SCREEN_H);
    EXPECT_EQ(m_pGdi->GetDeviceCaps(m_hScreen, BITSPIXEL), GetParam() == 24 ? 24 : 16);
}

TEST_P(X11Screen, NearestColourTells16BitsApart) {
    // The program's probe: unchanged on 5-6-5 and 24-bit visuals, changed on 5-5-5 ones, which
    // the visual's masks alone tell (bits_per_rgb is 8 at every depth of Xvfb).
    EXPECT_EQ(m_pGdi->GetNearestColor(m_hScreen, 0x00100810), GetParam() == 15 ? 0x00080008u : 0x00100810u);
    EXPECT_EQ(m_pGdi->GetNearestColor(m_hScreen, 0x00FFFFFF), 0x00FFFFFFu);
    EXPECT_EQ(m_pGdi->GetNearestColor(m_hScreen, 0x00000000), 0x00000000u);
}

TEST_P(X11Screen, PutsEveryFormatInTheVisual) {
    const auto& expected = GOLDEN.at(GoldenOfScreen(GetParam()));
    for (int depth : {15, 16, 32}) {
        Fill(0, 0, 8, 4, 0x123456);
        // 3 x 2 is an odd width: 2-byte rows are padded to the DIB stride.
        const auto picture = Picture(3, 2, depth, GOLDEN.at(depth));
        const BITMAPINFO info = Header(3, -2, depth);
        EXPECT_EQ(m_pGdi->StretchDIBits(m_hScreen, 2, 1, 3, 2, 0, 0, 3, 2, picture.data(), &info,
                                        DIB_RGB_COLORS, SRCCOPY), 2);
        const auto shown = RootPixels(2, 1, 3, 2);
        ASSERT_EQ(shown.size(), 6u);
        for (size_t i = 0; i < 6; ++i)
            EXPECT_EQ(shown[i], expected[i]) << "source depth " << depth << ", pixel " << i;
    }
}

TEST_P(X11Screen, CopiesOnlyTheOverlap) {
    const auto& golden = GOLDEN.at(16);
    const auto& expected = GOLDEN.at(GoldenOfScreen(GetParam()));
    const auto picture = Picture(3, 2, 16, golden);
    const BITMAPINFO info = Header(3, -2, 16);
    Fill(0, 0, 4, 4, 0);
    Fill(SCREEN_W - 4, SCREEN_H - 4, 4, 4, 0);
    // Hanging over the top-left corner: source pixel (1, 1) lands on (0, 0).
    EXPECT_NE(m_pGdi->StretchDIBits(m_hScreen, -1, -1, 3, 2, 0, 0, 3, 2, picture.data(), &info,
                                    DIB_RGB_COLORS, SRCCOPY), 0);
    EXPECT_EQ(RootPixels(0, 0, 1, 1)[0], expected[4]);
    EXPECT_EQ(RootPixels(1, 0, 1, 1)[0], expected[5]);
    // Over the bottom-right corner: source (0, 0) lands on the last pixel.
    EXPECT_NE(m_pGdi->StretchDIBits(m_hScreen, SCREEN_W - 1, SCREEN_H - 1, 3, 2, 0, 0, 3, 2,
                                    picture.data(), &info, DIB_RGB_COLORS, SRCCOPY), 0);
    EXPECT_EQ(RootPixels(SCREEN_W - 1, SCREEN_H - 1, 1, 1)[0], expected[0]);
    // A source rectangle reaching past the picture's right edge copies the column it has.
    Fill(0, 0, 4, 4, 0);
    EXPECT_NE(m_pGdi->StretchDIBits(m_hScreen, 0, 0, 3, 2, 2, 0, 3, 2, picture.data(), &info,
                                    DIB_RGB_COLORS, SRCCOPY), 0);
    const auto row = RootPixels(0, 0, 3, 1);
    EXPECT_EQ(row[0], expected[2]);
    EXPECT_EQ(row[1], 0u);
    // Wholly off the screen: nothing to do, and not a failure.
    EXPECT_NE(m_pGdi->StretchDIBits(m_hScreen, SCREEN_W, 0, 3, 2, 0, 0, 3, 2, picture.data(), &info,
                                    DIB_RGB_COLORS, SRCCOPY), 0);
}

TEST_P(X11Screen, CopiesTheScreenIntoA16BitDibSection) {
    const auto picture = Picture(3, 2, 32, GOLDEN.at(32));
    const BITMAPINFO info32 = Header(3, -2, 32);
    m_pGdi->StretchDIBits(m_hScreen, 0, 0, 3, 2, 0, 0, 3, 2, picture.data(), &info32,
                          DIB_RGB_COLORS, SRCCOPY);
    HDC dc = m_pGdi->CreateCompatibleDC(nullptr);
    const BITMAPINFO info16 = Header(5, -3, 16);
    void* bits = nullptr;
    HBITMAP bitmap = m_pGdi->CreateDIBSection(dc, &info16, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    m_pGdi->SelectObject(dc, bitmap);
    EXPECT_EQ(m_pGdi->BitBlt(dc, 1, 1, 3, 2, m_hScreen, 0, 0, SRCCOPY), TRUE);
    const auto& expected = GOLDEN.at(16);
    const int stride = DibStride(5, 16);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(PixelAt(bits, stride, 1 + i % 3, 1 + i / 3, 2), expected[i]) << "pixel " << i;
    EXPECT_EQ(PixelAt(bits, stride, 0, 0, 2), 0u);
    // A rectangle hanging off the screen's corner copies the part on the screen.
    EXPECT_EQ(m_pGdi->BitBlt(dc, 0, 0, 5, 3, m_hScreen, SCREEN_W - 2, SCREEN_H - 2, SRCCOPY), TRUE);
    m_pGdi->DeleteDC(dc);
    m_pGdi->DeleteObject(bitmap);
}

TEST_P(X11Screen, DrawsWhiteTextWithItsTopAtY) {
    Fill(0, 0, 80, 30, 0);
    EXPECT_EQ(m_pGdi->SetTextColor(m_hScreen, 0x00FFFFFF), 0u);
    EXPECT_EQ(m_pGdi->SetBkMode(m_hScreen, TRANSPARENT), OPAQUE);
    EXPECT_EQ(m_pGdi->TextOutA(m_hScreen, 10, 8, "60.00 FPS", 9), TRUE);
    const auto pixels = RootPixels(0, 0, 80, 30);
    const uint32_t white = GOLDEN.at(GoldenOfScreen(GetParam()))[3];
    int whites = 0, blacks = 0, others = 0, above = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 80; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * 80 + x];
            if (p == white) ++whites, above += y < 8;
            else if (p == 0) ++blacks;
            else ++others;
        }
    EXPECT_GT(whites, 20);
    EXPECT_GT(blacks, 1000) << "transparent text keeps the pixels between its strokes";
    EXPECT_EQ(others, 0);
    EXPECT_EQ(above, 0) << "nothing above the text's top";
}

TEST_P(X11Screen, DrawsOverTheWindowsOnTheScreen) {
    // Another client's window over the place we draw at, as the saver's own window will be.
    Display* other = XOpenDisplay(DisplayString(m_pDisplay));
    ASSERT_NE(other, nullptr);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(other, DefaultScreen(other));
    const Window window = XCreateWindow(other, DefaultRootWindow(other), 0, 0, 60, 40, 0,
                                        CopyFromParent, InputOutput, CopyFromParent,
                                        CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(other, window);
    XSync(other, False);

    const auto picture = Picture(3, 2, 16, GOLDEN.at(16));
    const BITMAPINFO info = Header(3, -2, 16);
    EXPECT_EQ(m_pGdi->StretchDIBits(m_hScreen, 10, 10, 3, 2, 0, 0, 3, 2, picture.data(), &info,
                                    DIB_RGB_COLORS, SRCCOPY), 2);
    const auto shown = RootPixels(10, 10, 3, 2);
    const auto& expected = GOLDEN.at(GoldenOfScreen(GetParam()));
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(shown[i], expected[i]) << "pixel " << i;
    XDestroyWindow(other, window);
    XCloseDisplay(other);
}

INSTANTIATE_TEST_SUITE_P(Depths, X11Screen, testing::Values(15, 16, 24),
                         [](const auto& info) { return "depth" + std::to_string(info.param); });

// An 8-bit colour-mapped screen: frames go out through a colour cube and come back through
// the colour map. Pure colours survive the trip; the darkest grey falls to the cube's black.
TEST(X11ColourMappedScreen, PutsAndReadsBackThroughTheColourMap) {
    XvfbServer& server = ServerFor(8);
    if (!server.Running()) GTEST_SKIP() << "Xvfb is not available";
    Display* display = XOpenDisplay(server.Name().c_str());
    ASSERT_NE(display, nullptr);
    {
        X11Display gdi(display);
        gdi.SetPacing(false);
        HDC screen = gdi.CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(gdi.GetDeviceCaps(screen, BITSPIXEL), 8);
        const auto picture = Picture(3, 2, 16, GOLDEN.at(16));
        const BITMAPINFO info = Header(3, -2, 16);
        EXPECT_EQ(gdi.StretchDIBits(screen, 4, 4, 3, 2, 0, 0, 3, 2, picture.data(), &info,
                                    DIB_RGB_COLORS, SRCCOPY), 2);

        HDC dc = gdi.CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        HBITMAP bitmap = gdi.CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        gdi.SelectObject(dc, bitmap);
        EXPECT_EQ(gdi.BitBlt(dc, 0, 0, 3, 2, screen, 4, 4, SRCCOPY), TRUE);
        const uint32_t expected[6] = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0x0000};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(PixelAt(bits, DibStride(3, 16), i % 3, i / 3, 2), expected[i]) << "pixel " << i;
        gdi.DeleteDC(dc);
        gdi.DeleteObject(bitmap);
        gdi.DeleteDC(screen);
    }
    XCloseDisplay(display);
}

// A server without MIT-SHM (as a remote one would be): frames go out with XPutImage.
TEST(X11ScreenWithoutSharedMemory, PutsWithXPutImage) {
    static XvfbServer server(64, 48, 16, {"-extension", "MIT-SHM"});
    if (!server.Running()) GTEST_SKIP() << "Xvfb is not available";
    Display* display = XOpenDisplay(server.Name().c_str());
    ASSERT_NE(display, nullptr);
    {
        X11Display gdi(display);
        gdi.SetPacing(false);
        EXPECT_FALSE(gdi.UsesSharedMemory());
        HDC screen = gdi.CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
        const auto picture = Picture(3, 2, 32, GOLDEN.at(32));
        const BITMAPINFO info = Header(3, -2, 32);
        EXPECT_EQ(gdi.StretchDIBits(screen, 1, 1, 3, 2, 0, 0, 3, 2, picture.data(), &info,
                                    DIB_RGB_COLORS, SRCCOPY), 2);
        XImage* image = XGetImage(display, DefaultRootWindow(display), 1, 1, 3, 2, AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(XGetPixel(image, i % 3, i / 3), GOLDEN.at(16)[i]) << "pixel " << i;
        XDestroyImage(image);
        gdi.DeleteDC(screen);
    }
    XCloseDisplay(display);
}

}  // namespace
}  // namespace vt
