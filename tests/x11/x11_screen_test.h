// The start the display services' tests share: a connection to the private server of one
// screen depth, the display services on it (unpaced, so that no test waits for a refresh),
// the screen's DC, and the root's pixels read back as the server holds them.
#pragma once

#include <gtest/gtest.h>
// After GoogleTest: Xlib defines None and Status as macros.
#include <X11/Xutil.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/x11/x11_display.h"
#include "x11_test_support.h"

namespace vt::x11test {

// Param: the case; the fixture asks ScreenDepth for the screen it runs on.
template <class Param>
class X11ScreenTest : public testing::TestWithParam<Param> {
protected:
    virtual int ScreenDepth() const = 0;

    void SetUp() override {
        XvfbServer& server = ServerFor(ScreenDepth());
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

    // The root's pixels as the server holds them (not read through our own code), row by row.
    std::vector<uint32_t> RootPixels(int x, int y, int width, int height) {
        XImage* image = XGetImage(m_pDisplay, DefaultRootWindow(m_pDisplay), x, y, width, height,
                                  AllPlanes, ZPixmap);
        std::vector<uint32_t> pixels;
        for (int j = 0; image && j < height; ++j)
            for (int i = 0; i < width; ++i) pixels.push_back(static_cast<uint32_t>(XGetPixel(image, i, j)));
        if (image) XDestroyImage(image);
        return pixels;
    }

    Display* m_pDisplay = nullptr;
    std::unique_ptr<X11Display> m_pGdi;
    HDC m_hScreen = nullptr;
};

}  // namespace vt::x11test
