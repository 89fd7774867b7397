// The X11 display services: memory DCs and bitmaps on their own, and on private Xvfb servers
// of depth 15, 16 and 24 the screen's measures, nearest colours, copies to and from the root
// (read back with XGetImage, not with our own code), text and mode switches.
#include <gtest/gtest.h>
// After GoogleTest: Xlib defines None and Status as macros.
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include "platform/x11/x11_display.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "xvfb_server.h"

namespace vt {
namespace {

// ---- helpers ----

BITMAPINFO Header(int width, int height, int depth) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>((depth + 3) & 0x3C);
    info.bmiHeader.biCompression = depth == 16 ? BI_BITFIELDS : BI_RGB;
    if (depth == 16) {
        info.bmiColors[0] = 0xF800;
        info.bmiColors[1] = 0x07E0;
        info.bmiColors[2] = 0x001F;
    }
    return info;
}

int DibStride(int width, int depth) { return (width * ((depth + 3) & 0x3C) / 8 + 3) & ~3; }

// A picture of width x height pixels of `depth`, rows at the DIB stride, in a block of exactly
// that size, so that a read past it is caught by the address sanitizer.
std::vector<uint8_t> Picture(int width, int height, int depth, const std::vector<uint32_t>& pixels) {
    const int bytes = depth == 32 ? 4 : 2;
    std::vector<uint8_t> block(static_cast<size_t>(DibStride(width, depth)) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::memcpy(block.data() + y * DibStride(width, depth) + x * bytes,
                        &pixels[static_cast<size_t>(y) * width + x], bytes);
    return block;
}

uint32_t PixelAt(const void* bits, int stride, int x, int y, int bytes) {
    uint32_t v = 0;
    std::memcpy(&v, static_cast<const uint8_t*>(bits) + y * stride + x * bytes, bytes);
    return v;
}

// ---- without a server: memory DCs and bitmaps ----

TEST(X11MemoryDc, BitmapLivesWhileSelectedAndGoesAfter) {
    X11Display gdi(nullptr);
    EXPECT_EQ(gdi.CreateDCA("DISPLAY", nullptr, nullptr, nullptr), nullptr);  // no server
    HDC dc = gdi.CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    const BITMAPINFO info = Header(3, -2, 16);
    void* bits = nullptr;
    HBITMAP bitmap = gdi.CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(gdi.SelectObject(dc, bitmap), nullptr);  // a fresh DC had none
    EXPECT_EQ(gdi.DeleteObject(bitmap), FALSE);        // still the DC's surface
    EXPECT_EQ(gdi.DeleteDC(dc), TRUE);
    EXPECT_EQ(gdi.DeleteObject(bitmap), TRUE);
    EXPECT_EQ(gdi.DeleteObject(bitmap), FALSE);  // stale handles fail instead of freeing twice
    EXPECT_EQ(gdi.DeleteDC(dc), FALSE);
}

TEST(X11MemoryDc, MakesEachFrameBufferFormatAndRefusesOthers) {
    X11Display gdi(nullptr);
    for (int depth : {15, 16, 24, 32}) {
        const BITMAPINFO info = Header(5, -3, depth);
        void* bits = nullptr;
        HBITMAP bitmap = gdi.CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        EXPECT_NE(bitmap, nullptr) << depth;
        EXPECT_NE(bits, nullptr) << depth;
        EXPECT_EQ(gdi.DeleteObject(bitmap), TRUE);
    }
    BITMAPINFO eight = Header(5, -3, 8);
    BITMAPINFO empty = Header(0, -3, 16);
    for (const BITMAPINFO* info : {&eight, &empty, static_cast<BITMAPINFO*>(nullptr)}) {
        void* bits = &gdi;
        EXPECT_EQ(gdi.CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
        EXPECT_EQ(bits, nullptr);
    }
}

TEST(X11MemoryDc, CopiesBetweenFormatsInsideBothBitmaps) {
    X11Display gdi(nullptr);
    HDC from = gdi.CreateCompatibleDC(nullptr), to = gdi.CreateCompatibleDC(nullptr);
    const BITMAPINFO info16 = Header(3, -2, 16), info32 = Header(2, -2, 32);
    void *bits16, *bits32;
    HBITMAP b16 = gdi.CreateDIBSection(from, &info16, DIB_RGB_COLORS, &bits16, nullptr, 0);
    HBITMAP b32 = gdi.CreateDIBSection(to, &info32, DIB_RGB_COLORS, &bits32, nullptr, 0);
    gdi.SelectObject(from, b16);
    gdi.SelectObject(to, b32);
    const auto picture = Picture(3, 2, 16, {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0x0841});
    std::memcpy(bits16, picture.data(), picture.size());

    // 3 x 2 at (1, 0) into a 2 x 2 bitmap: one column fits.
    EXPECT_EQ(gdi.BitBlt(to, 1, 0, 3, 2, from, 0, 0, SRCCOPY), TRUE);
    EXPECT_EQ(PixelAt(bits32, 8, 0, 0, 4), 0u);
    EXPECT_EQ(PixelAt(bits32, 8, 1, 0, 4), 0xFF0000u);
    EXPECT_EQ(PixelAt(bits32, 8, 1, 1, 4), 0xFFFFFFu);
    // From a negative source position the rectangle starts inside the source.
    EXPECT_EQ(gdi.BitBlt(to, 0, 0, 2, 2, from, -1, 0, SRCCOPY), TRUE);
    EXPECT_EQ(PixelAt(bits32, 8, 1, 0, 4), 0xFF0000u);
    EXPECT_EQ(PixelAt(bits32, 8, 1, 1, 4), 0xFFFFFFu);
    EXPECT_EQ(gdi.BitBlt(to, 0, 0, 2, 2, from, 0, 0, 0x00EE0086 /* SRCPAINT */), FALSE);

    gdi.DeleteDC(from);
    gdi.DeleteDC(to);
    gdi.DeleteObject(b16);
    gdi.DeleteObject(b32);
}

TEST(X11MemoryDc, StretchDIBitsReadsBottomUpFlipped) {
    X11Display gdi(nullptr);
    HDC dc = gdi.CreateCompatibleDC(nullptr);
    const BITMAPINFO target = Header(1, -2, 32);
    void* bits;
    HBITMAP bitmap = gdi.CreateDIBSection(dc, &target, DIB_RGB_COLORS, &bits, nullptr, 0);
    gdi.SelectObject(dc, bitmap);
    // Bottom-up: the first row in memory is the bottom row of the picture.
    const BITMAPINFO source = Header(1, 3, 32);
    const uint32_t rows[3] = {0x000001, 0x000002, 0x000003};  // bottom, middle, top
    EXPECT_EQ(gdi.StretchDIBits(dc, 0, 0, 1, 2, 0, 0, 1, 2, rows, &source, DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(PixelAt(bits, 4, 0, 0, 4), 2u);  // the bottom two rows, top one first
    EXPECT_EQ(PixelAt(bits, 4, 0, 1, 4), 1u);
    EXPECT_EQ(gdi.StretchDIBits(dc, 0, 0, 2, 2, 0, 0, 1, 1, rows, &source, DIB_RGB_COLORS, SRCCOPY), 0)
        << "scaled copies are refused";
    gdi.DeleteDC(dc);
    gdi.DeleteObject(bitmap);
}

TEST(X11MemoryDc, StretchDIBitsKeepsStrideAndRectangle) {
    X11Display gdi(nullptr);
    HDC dc = gdi.CreateCompatibleDC(nullptr);
    const BITMAPINFO target = Header(4, -2, 32);
    void* bits;
    HBITMAP bitmap = gdi.CreateDIBSection(dc, &target, DIB_RGB_COLORS, &bits, nullptr, 0);
    gdi.SelectObject(dc, bitmap);
    std::memset(bits, 0x5A, 4 * 4 * 2);
    // 3 x 2 pixels of 5-6-5: rows of 6 bytes padded to the DIB stride of 8.
    const BITMAPINFO source = Header(3, -2, 16);
    const auto picture = Picture(3, 2, 16, {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0x0841});
    ASSERT_EQ(picture.size(), 16u);
    EXPECT_EQ(gdi.StretchDIBits(dc, 0, 0, 3, 2, 0, 0, 3, 2, picture.data(), &source, DIB_RGB_COLORS, SRCCOPY), 2);
    const uint32_t expected[8] = {0xFF0000, 0x00FF00, 0x0000FF, 0x5A5A5A5A,
                                  0xFFFFFF, 0x000000, 0x080808, 0x5A5A5A5A};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(PixelAt(bits, 16, i % 4, i / 4, 4), expected[i]) << "pixel " << i;
    gdi.DeleteDC(dc);
    gdi.DeleteObject(bitmap);
}

// ---- on a private server ----

constexpr int SCREEN_W = 320;
constexpr int SCREEN_H = 200;

XvfbServer& ServerFor(int depth, int width = SCREEN_W, int height = SCREEN_H) {
    static std::map<std::tuple<int, int, int>, std::unique_ptr<XvfbServer>> servers;
    auto& server = servers[{depth, width, height}];
    if (!server) server = std::make_unique<XvfbServer>(width, height, depth);
    return *server;
}

class X11Screen : public testing::TestWithParam<int> {
protected:
    void SetUp() override {
        XvfbServer& server = ServerFor(GetParam());
        if (!server.Running()) GTEST_SKIP() << "Xvfb is not available";
        m_pDisplay = XOpenDisplay(server.Name().c_str());
        ASSERT_NE(m_pDisplay, nullptr);
        m_pGdi = std::make_unique<X11Display>(m_pDisplay);
        m_pGdi->SetPacing(false);
        m_hScreen = m_pGdi->CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
        ASSERT_NE(m_hScreen, nullptr);
    }
    void TearDown() override {
        if (m_pGdi && m_hScreen) m_pGdi->DeleteDC(m_hScreen);
        m_pGdi.reset();
        if (m_pDisplay) XCloseDisplay(m_pDisplay);
    }

    // The root's pixels as the server holds them.
    std::vector<uint32_t> RootPixels(int x, int y, int width, int height) {
        XImage* image = XGetImage(m_pDisplay, DefaultRootWindow(m_pDisplay), x, y, width, height,
                                  AllPlanes, ZPixmap);
        std::vector<uint32_t> pixels;
        for (int j = 0; image && j < height; ++j)
            for (int i = 0; i < width; ++i) pixels.push_back(static_cast<uint32_t>(XGetPixel(image, i, j)));
        if (image) XDestroyImage(image);
        return pixels;
    }

    void Fill(int x, int y, int width, int height, uint32_t pixel32) {
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, pixel32);
        const BITMAPINFO info = Header(width, -height, 32);
        ASSERT_NE(m_pGdi->StretchDIBits(m_hScreen, x, y, width, height, 0, 0, width, height,
                                        pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY), 0);
    }

    Display* m_pDisplay = nullptr;
    std::unique_ptr<X11Display> m_pGdi;
    HDC m_hScreen = nullptr;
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

// ---- mode switches ----

// Xvfb offers only its start mode. A second connection plays the part of a real output's
// mode list: it adds 640x480 to the output and must stay open while the mode is used.
class X11ModeSwitch : public testing::Test {
protected:
    void SetUp() override {
        XvfbServer& server = ServerFor(16, 800, 600);
        if (!server.Running()) GTEST_SKIP() << "Xvfb is not available";
        m_pHelper = XOpenDisplay(server.Name().c_str());
        m_pDisplay = XOpenDisplay(server.Name().c_str());
        ASSERT_TRUE(m_pHelper && m_pDisplay);
        const Window root = DefaultRootWindow(m_pHelper);
        XRRScreenResources* res = XRRGetScreenResourcesCurrent(m_pHelper, root);
        ASSERT_TRUE(res && res->noutput > 0);
        m_output = res->outputs[0];
        XRROutputInfo* output = XRRGetOutputInfo(m_pHelper, res, m_output);
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(m_pHelper, res, output->crtc);
        m_crtc = output->crtc;
        m_originalMode = crtc->mode;
        XRRFreeCrtcInfo(crtc);
        XRRFreeOutputInfo(output);
        XRRFreeScreenResources(res);

        // A name of its own each time: the server forgets the last test's mode only when it
        // has seen that test's helper go, which may be after this one starts.
        static int s_nMade = 0;
        char name[32];
        std::snprintf(name, sizeof name, "vt-640x480-%d", ++s_nMade);
        XRRModeInfo info{};
        info.width = 640;
        info.height = 480;
        info.dotClock = 25175000;
        info.hSyncStart = 656, info.hSyncEnd = 752, info.hTotal = 800;
        info.vSyncStart = 490, info.vSyncEnd = 492, info.vTotal = 525;
        info.name = name;
        info.nameLength = static_cast<unsigned>(std::strlen(name));
        m_mode = XRRCreateMode(m_pHelper, root, &info);
        XRRAddOutputMode(m_pHelper, m_output, m_mode);
        XSync(m_pHelper, False);
    }
    void TearDown() override {
        if (m_pDisplay) XCloseDisplay(m_pDisplay);
        if (m_pHelper) XCloseDisplay(m_pHelper);
    }

    RRMode CrtcMode() {
        XRRScreenResources* res = XRRGetScreenResourcesCurrent(m_pHelper, DefaultRootWindow(m_pHelper));
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(m_pHelper, res, m_crtc);
        const RRMode mode = crtc->mode;
        XRRFreeCrtcInfo(crtc);
        XRRFreeScreenResources(res);
        return mode;
    }

    static LONG Switch(X11Display& gdi, DWORD width, DWORD height, DWORD bits) {
        DEVMODEA mode{};
        mode.dmSize = sizeof mode;
        mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
        mode.dmBitsPerPel = bits;
        mode.dmPelsWidth = width;
        mode.dmPelsHeight = height;
        return gdi.ChangeDisplaySettingsA(&mode, 0);
    }

    Display* m_pHelper = nullptr;
    Display* m_pDisplay = nullptr;
    RROutput m_output = 0;
    RRCrtc m_crtc = 0;
    RRMode m_originalMode = 0;
    RRMode m_mode = 0;
};

TEST_F(X11ModeSwitch, SwitchesToAnOfferedSizeAndBack) {
    X11Display gdi(m_pDisplay);
    gdi.SetPacing(false);
    HDC screen = gdi.CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(screen, nullptr);

    ASSERT_EQ(Switch(gdi, 640, 480, 16), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(gdi.GetDeviceCaps(screen, HORZRES), 640);
    EXPECT_EQ(gdi.GetDeviceCaps(screen, VERTRES), 480);
    EXPECT_EQ(CrtcMode(), m_mode);
    EXPECT_NEAR(gdi.RefreshRate(), 59.94, 0.01);  // 25.175 MHz / (800 x 525)
    // A frame of the new size still goes out.
    std::vector<uint16_t> frame(640 * 480, 0xFFFF);
    BITMAPINFO info = Header(640, -480, 16);
    EXPECT_EQ(gdi.StretchDIBits(screen, 0, 0, 640, 480, 0, 0, 640, 480, frame.data(), &info,
                                DIB_RGB_COLORS, SRCCOPY), 480);

    // The depth is the server's: asking for another one still switches only the size.
    ASSERT_EQ(Switch(gdi, 800, 600, 32), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(gdi.GetDeviceCaps(screen, HORZRES), 800);
    EXPECT_EQ(gdi.GetDeviceCaps(screen, VERTRES), 600);
    EXPECT_EQ(gdi.GetDeviceCaps(screen, BITSPIXEL), 16);
    EXPECT_EQ(CrtcMode(), m_originalMode);
    gdi.DeleteDC(screen);
}

TEST(X11ModeSwitchWithoutRandr, IsRefusedAndPacesAt60Hz) {
    static XvfbServer server(64, 48, 16, {"-extension", "RANDR"});
    if (!server.Running()) GTEST_SKIP() << "Xvfb is not available";
    Display* display = XOpenDisplay(server.Name().c_str());
    ASSERT_NE(display, nullptr);
    {
        X11Display gdi(display);
        HDC screen = gdi.CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
        DEVMODEA mode{};
        mode.dmSize = sizeof mode;
        mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
        mode.dmPelsWidth = 32;
        mode.dmPelsHeight = 24;
        EXPECT_NE(gdi.ChangeDisplaySettingsA(&mode, 0), DISP_CHANGE_SUCCESSFUL);
        EXPECT_EQ(gdi.GetDeviceCaps(screen, HORZRES), 64);
        EXPECT_EQ(gdi.RefreshRate(), 60.0);
        gdi.DeleteDC(screen);
    }
    XCloseDisplay(display);
}

TEST_F(X11ModeSwitch, RefusesASizeNoModeOffers) {
    X11Display gdi(m_pDisplay);
    HDC screen = gdi.CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    EXPECT_EQ(Switch(gdi, 1234, 567, 16), DISP_CHANGE_BADMODE);
    EXPECT_EQ(gdi.GetDeviceCaps(screen, HORZRES), 800);
    EXPECT_EQ(CrtcMode(), m_originalMode);
    gdi.DeleteDC(screen);
}

}  // namespace
}  // namespace vt
