// Mode switches on a private Xvfb: to a size an output offers and back to the mode the
// session started in, refused sizes, and a server without RandR.
#include <gtest/gtest.h>
// After GoogleTest: Xlib defines None and Status as macros.
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include "platform/x11/x11_display.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "x11_test_support.h"

namespace vt {
namespace {

using namespace x11test;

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

// Without RandR the mode cannot switch and does not say its rate: frames are paced at 60 Hz.
// Timed in the one direction a busy machine cannot fake: N puts take at least N - 1 periods.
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

        constexpr int PUTS = 7;
        const std::vector<uint16_t> frame(64 * 48, 0x1234);
        const BITMAPINFO info = Header(64, -48, 16);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < PUTS; ++i)
            ASSERT_EQ(gdi.StretchDIBits(screen, 0, 0, 64, 48, 0, 0, 64, 48, frame.data(), &info,
                                        DIB_RGB_COLORS, SRCCOPY), 48);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_GE(took, std::chrono::nanoseconds((PUTS - 1) * RefreshPeriodNs(60.0)))
            << "the puts did not wait for the refresh";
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
