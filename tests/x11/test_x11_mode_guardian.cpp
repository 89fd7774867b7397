// The display mode's guardian on a private Xvfb: this test plays the saver. It starts a
// guardian that knows the desktop's set-up, switches the mode itself, and then goes away with
// or without saying that it restored the mode.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/x11/x11_mode_guardian.h"
#include "xvfb_server.h"

namespace vt {
namespace {

using namespace std::chrono_literals;

// Generous: the machine may be busy with many tests at once.
constexpr auto TIMEOUT = 20s;

bool WaitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + TIMEOUT;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Gone, or a zombie nobody has reaped yet: either way it does nothing any more.
bool ProcessEnded(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return true;
    const size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() || text[close + 2] == 'Z';
}

struct GuardCase {
    const char* name;
    bool saysRestored;       // the saver says it put the desktop back (it doesn't, here)
    bool userSwitches;       // after the saver's switch, the user picks a mode of their own
    bool groupSignalsFirst;  // SIGINT and SIGHUP reach the guardian before the saver goes
    bool desktopComesBack;   // what the test expects
};

class Guardian : public testing::TestWithParam<GuardCase> {
protected:
    void SetUp() override {
        static XvfbServer server(800, 600, 24);
        if (!server.Running()) GTEST_SKIP() << "Xvfb is not available";
        m_pDisplay = XOpenDisplay(server.Name().c_str());
        ASSERT_NE(m_pDisplay, nullptr);
        const Window root = DefaultRootWindow(m_pDisplay);
        XRRScreenResources* res = XRRGetScreenResourcesCurrent(m_pDisplay, root);
        ASSERT_TRUE(res && res->noutput > 0);
        XRROutputInfo* output = XRRGetOutputInfo(m_pDisplay, res, res->outputs[0]);
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(m_pDisplay, res, output->crtc);
        m_desktop.crtc = output->crtc;
        m_desktop.mode = crtc->mode;
        m_desktop.rotation = crtc->rotation;
        m_desktop.outputs = {res->outputs[0]};
        m_desktop.screenWidth = 800;
        m_desktop.screenHeight = 600;
        m_desktop.mmWidth = DisplayWidthMM(m_pDisplay, 0);
        m_desktop.mmHeight = DisplayHeightMM(m_pDisplay, 0);
        XRRFreeCrtcInfo(crtc);
        XRRFreeOutputInfo(output);
        XRRFreeScreenResources(res);
        // The modes live as long as this connection: each test makes its own.
        m_saverMode = m_desktop;
        m_saverMode.mode = AddMode(640, 480);
        m_saverMode.screenWidth = 640;
        m_saverMode.screenHeight = 480;
        m_userMode = m_desktop;
        m_userMode.mode = AddMode(512, 384);
        m_userMode.screenWidth = 512;
        m_userMode.screenHeight = 384;
    }
    void TearDown() override {
        if (!m_pDisplay) return;
        Put(m_desktop);
        XCloseDisplay(m_pDisplay);
    }

    RRMode AddMode(unsigned width, unsigned height) {
        static int s_nMade = 0;
        char name[32];
        std::snprintf(name, sizeof name, "guard-%ux%u-%d", width, height, ++s_nMade);
        XRRModeInfo info{};
        info.width = width;
        info.height = height;
        info.dotClock = 60ul * (width + 160) * (height + 45);
        info.hSyncStart = width + 16, info.hSyncEnd = width + 112, info.hTotal = width + 160;
        info.vSyncStart = height + 10, info.vSyncEnd = height + 12, info.vTotal = height + 45;
        info.name = name;
        info.nameLength = static_cast<unsigned>(std::strlen(name));
        const RRMode mode = XRRCreateMode(m_pDisplay, DefaultRootWindow(m_pDisplay), &info);
        XRRAddOutputMode(m_pDisplay, m_desktop.outputs[0], mode);
        XSync(m_pDisplay, False);
        return mode;
    }

    // Puts a set-up on the way a saver would: the screen at the largest size first, then the
    // CRTC, then the screen at its size.
    void Put(const CrtcSetup& setup) {
        const Window root = DefaultRootWindow(m_pDisplay);
        XRRSetScreenSize(m_pDisplay, root, 800, 600, setup.mmWidth, setup.mmHeight);
        XRRScreenResources* res = XRRGetScreenResourcesCurrent(m_pDisplay, root);
        RROutput output = setup.outputs[0];
        XRRSetCrtcConfig(m_pDisplay, res, setup.crtc, CurrentTime, 0, 0, setup.mode, setup.rotation, &output, 1);
        XRRFreeScreenResources(res);
        XRRSetScreenSize(m_pDisplay, root, setup.screenWidth, setup.screenHeight, setup.mmWidth, setup.mmHeight);
        XSync(m_pDisplay, False);
    }

    bool Shows(const CrtcSetup& setup) {
        const Window root = DefaultRootWindow(m_pDisplay);
        XRRScreenResources* res = XRRGetScreenResourcesCurrent(m_pDisplay, root);
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(m_pDisplay, res, setup.crtc);
        const bool mode = crtc && crtc->mode == setup.mode;
        if (crtc) XRRFreeCrtcInfo(crtc);
        XRRFreeScreenResources(res);
        Window ignored;
        int x, y;
        unsigned w = 0, h = 0, border, depth;
        XGetGeometry(m_pDisplay, root, &ignored, &x, &y, &w, &h, &border, &depth);
        return mode && static_cast<int>(w) == setup.screenWidth && static_cast<int>(h) == setup.screenHeight;
    }

    Display* m_pDisplay = nullptr;
    CrtcSetup m_desktop, m_saverMode, m_userMode;
};

TEST_P(Guardian, RestoresForADeadSaver) {
    const GuardCase& c = GetParam();
    auto guardian = std::make_unique<ModeGuardian>();
    ASSERT_TRUE(guardian->Start(m_pDisplay, m_desktop));
    const int pid = guardian->Pid();
    ASSERT_GT(pid, 0);
    guardian->Expect(m_saverMode);
    Put(m_saverMode);
    ASSERT_TRUE(Shows(m_saverMode));
    if (c.userSwitches) Put(m_userMode);
    if (c.groupSignalsFirst) {
        kill(pid, SIGINT);
        kill(pid, SIGHUP);
    }
    if (c.saysRestored) guardian->Restored();
    guardian.reset();  // the saver is gone

    EXPECT_TRUE(WaitFor([&] { return ProcessEnded(pid); })) << "the guardian goes on running";
    const CrtcSetup& expected = c.desktopComesBack ? m_desktop : c.userSwitches ? m_userMode : m_saverMode;
    EXPECT_TRUE(Shows(expected)) << "not the expected mode after the guardian ended";
}

INSTANTIATE_TEST_SUITE_P(
    Mode, Guardian,
    testing::Values(GuardCase{"SaverDiedSwitched", false, false, false, true},
                    GuardCase{"GroupSignalsDoNotEndIt", false, false, true, true},
                    // "restored" ends it without a look at the screen: here the saver said it
                    // falsely, so the saver's mode stays, which shows the guardian did nothing.
                    GuardCase{"SaverSaidRestored", true, false, false, false},
                    GuardCase{"UserChoseAnotherMode", false, true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A guardian that never heard of a switch has nothing to put back.
TEST_F(Guardian, EndsWithoutTouchingAScreenItWasNotToldAbout) {
    auto guardian = std::make_unique<ModeGuardian>();
    ASSERT_TRUE(guardian->Start(m_pDisplay, m_desktop));
    const int pid = guardian->Pid();
    Put(m_userMode);
    guardian.reset();
    EXPECT_TRUE(WaitFor([&] { return ProcessEnded(pid); }));
    EXPECT_TRUE(Shows(m_userMode));
}

}  // namespace
}  // namespace vt
