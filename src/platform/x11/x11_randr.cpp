// Display modes through XRandR (what it does and lacks: x11_randr.h).
#include "platform/x11/x11_randr.h"

#include <algorithm>

#include "platform/x11/x11_error_trap.h"

namespace vt {

// The output in use with its CRTC, freed when the view goes.
struct X11Randr::View {
    XRRScreenResources* res = nullptr;
    RROutput output = 0;
    XRROutputInfo* outputInfo = nullptr;
    XRRCrtcInfo* crtcInfo = nullptr;

    View() = default;
    View(const View&) = delete;
    View& operator=(const View&) = delete;
    ~View() {
        if (crtcInfo) XRRFreeCrtcInfo(crtcInfo);
        if (outputInfo) XRRFreeOutputInfo(outputInfo);
        if (res) XRRFreeScreenResources(res);
    }
};

// Where a switch puts the output's CRTC, and the screen size that holds it.
struct X11Randr::Plan {
    RRCrtc crtc = 0;
    RRMode mode = 0;
    int x = 0, y = 0;
    Rotation rotation = RR_Rotate_0;
    std::vector<RROutput> outputs;
    int screenWidth = 0, screenHeight = 0;
    bool start = false;  // the mode the session started in
};

namespace {

const XRRModeInfo* ModeById(const XRRScreenResources* res, RRMode id) {
    for (int i = 0; i < res->nmode; ++i)
        if (res->modes[i].id == id) return &res->modes[i];
    return nullptr;
}

double RefreshOf(const XRRModeInfo& mode) {
    const double frame = double(mode.hTotal) * double(mode.vTotal);
    if (mode.dotClock == 0 || frame <= 0) return 0;
    double hz = double(mode.dotClock) / frame;
    if (mode.modeFlags & RR_DoubleScan) hz /= 2;
    if (mode.modeFlags & RR_Interlace) hz *= 2;
    return hz;
}

bool IsSideways(Rotation rotation) { return rotation & (RR_Rotate_90 | RR_Rotate_270); }

// The screen size that holds every active CRTC, ours showing width x height at (x, y).
void ScreenSizeFor(Display* display, XRRScreenResources* res, RRCrtc ours, int x, int y,
                   int width, int height, int& screenWidth, int& screenHeight) {
    screenWidth = x + width;
    screenHeight = y + height;
    for (int i = 0; i < res->ncrtc; ++i) {
        if (res->crtcs[i] == ours) continue;
        XRRCrtcInfo* info = XRRGetCrtcInfo(display, res, res->crtcs[i]);
        if (!info) continue;
        if (info->mode) {
            screenWidth = std::max(screenWidth, info->x + static_cast<int>(info->width));
            screenHeight = std::max(screenHeight, info->y + static_cast<int>(info->height));
        }
        XRRFreeCrtcInfo(info);
    }
}

}  // namespace

X11Randr::X11Randr(Display* display) : m_pDisplay(display), m_root(DefaultRootWindow(display)) {
    int eventBase, errorBase, major = 0, minor = 0;
    m_bAvailable = XRRQueryExtension(display, &eventBase, &errorBase) &&
                   XRRQueryVersion(display, &major, &minor) &&
                   (major > 1 || (major == 1 && minor >= 2));
}

// The output in use: the primary one, else the first connected output that has a CRTC.
bool X11Randr::FindOutputInUse(View& view) const {
    view.res = XRRGetScreenResourcesCurrent(m_pDisplay, m_root);
    if (!view.res) return false;
    auto tryOutput = [&](RROutput output) {
        XRROutputInfo* info = XRRGetOutputInfo(m_pDisplay, view.res, output);
        if (info && info->connection == RR_Connected && info->crtc) {
            view.output = output;
            view.outputInfo = info;
            return true;
        }
        if (info) XRRFreeOutputInfo(info);
        return false;
    };
    const RROutput primary = XRRGetOutputPrimary(m_pDisplay, m_root);
    bool found = primary && tryOutput(primary);
    for (int i = 0; !found && i < view.res->noutput; ++i) found = tryOutput(view.res->outputs[i]);
    if (!found) return false;
    view.crtcInfo = XRRGetCrtcInfo(m_pDisplay, view.res, view.outputInfo->crtc);
    return view.crtcInfo != nullptr;
}

double X11Randr::RefreshHz() const {
    if (!m_bAvailable) return 0;
    View view;
    if (!FindOutputInUse(view) || !view.crtcInfo->mode) return 0;
    const XRRModeInfo* mode = ModeById(view.res, view.crtcInfo->mode);
    return mode ? RefreshOf(*mode) : 0;
}

X11Randr::Result X11Randr::Switch(int width, int height, int rootWidth, int rootHeight) {
    if (!m_bAvailable) return Result::Failed;
    View view;
    if (!FindOutputInUse(view)) return Result::Failed;
    if (!m_bSaved) SaveStartMode(view, rootWidth, rootHeight);
    Plan plan;
    if (!PlanSwitch(view, width, height, plan)) return Result::NoSuchMode;
    // Away from the start mode only with a guardian that knows it (should one not start, the
    // switch goes ahead unguarded); it hears of the set-up before it is put on, so that even
    // a death in the middle of the switch is covered.
    if (!plan.start) {
        CrtcSetup desktop{m_savedCrtc,     m_savedMode,   m_nSavedX,      m_nSavedY,
                          m_savedRotation, {},            m_nSavedWidth,  m_nSavedHeight,
                          m_nSavedMmWidth, m_nSavedMmHeight};
        desktop.outputs.assign(m_savedOutputs.begin(), m_savedOutputs.end());
        if (m_guardian.Start(m_pDisplay, desktop)) {
            CrtcSetup target = desktop;
            target.crtc = plan.crtc;
            target.mode = plan.mode;
            target.screenWidth = plan.screenWidth;
            target.screenHeight = plan.screenHeight;
            m_guardian.Expect(target);
        }
    }
    const bool ok = ApplySwitch(view.res, plan, rootWidth, rootHeight);
    if (ok && !plan.start && !CrtcShows(plan.crtc, width, height)) {
        // Xwayland takes every switch and shows none of it (the compositor owns the outputs):
        // the server is told the start set-up again (a switch to the start size, at the size
        // the screen has now), and the switch counts as refused.
        int nowWidth = 0, nowHeight = 0;
        RootSize(m_pDisplay, nowWidth, nowHeight);
        Switch(m_nSavedWidth, m_nSavedHeight, nowWidth, nowHeight);
        return Result::Failed;
    }
    if (ok && plan.start) m_guardian.Restored();
    return ok ? Result::Switched : Result::Failed;
}

bool X11Randr::CrtcShows(RRCrtc crtc, int width, int height) const {
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(m_pDisplay, m_root);
    if (!res) return false;
    XRRCrtcInfo* info = XRRGetCrtcInfo(m_pDisplay, res, crtc);
    const bool shows = info && static_cast<int>(info->width) == width && static_cast<int>(info->height) == height;
    if (info) XRRFreeCrtcInfo(info);
    XRRFreeScreenResources(res);
    return shows;
}

// Remembers the mode, place and screen size in force before the first switch.
void X11Randr::SaveStartMode(const View& view, int rootWidth, int rootHeight) {
    const XRRCrtcInfo& crtc = *view.crtcInfo;
    const int screen = DefaultScreen(m_pDisplay);
    m_bSaved = true;
    m_savedCrtc = view.outputInfo->crtc;
    m_savedMode = crtc.mode;
    m_nSavedX = crtc.x;
    m_nSavedY = crtc.y;
    m_savedRotation = crtc.rotation;
    m_savedOutputs.assign(crtc.outputs, crtc.outputs + crtc.noutput);
    m_nSavedWidth = rootWidth;
    m_nSavedHeight = rootHeight;
    m_nSavedMmWidth = DisplayWidthMM(m_pDisplay, screen);
    m_nSavedMmHeight = DisplayHeightMM(m_pDisplay, screen);
}

// The CRTC set-up that shows width x height: back at the start size exactly the saved one,
// else an offered mode of that size on the output in use. False when there is none.
bool X11Randr::PlanSwitch(const View& view, int width, int height, Plan& plan) const {
    const XRRCrtcInfo& crtc = *view.crtcInfo;
    if (width == m_nSavedWidth && height == m_nSavedHeight && m_savedMode) {
        plan = {m_savedCrtc,    m_savedMode,   m_nSavedX,      m_nSavedY, m_savedRotation,
                m_savedOutputs, m_nSavedWidth, m_nSavedHeight, true};
    } else {
        plan = {view.outputInfo->crtc, 0, crtc.x, crtc.y, crtc.rotation,
                std::vector<RROutput>(crtc.outputs, crtc.outputs + crtc.noutput), 0, 0};
        for (int i = 0; i < view.outputInfo->nmode && !plan.mode; ++i) {
            const XRRModeInfo* info = ModeById(view.res, view.outputInfo->modes[i]);
            if (!info) continue;
            const bool sideways = IsSideways(plan.rotation);
            const int shownW = static_cast<int>(sideways ? info->height : info->width);
            const int shownH = static_cast<int>(sideways ? info->width : info->height);
            if (shownW == width && shownH == height) plan.mode = info->id;
        }
        if (!plan.mode) return false;
        ScreenSizeFor(m_pDisplay, view.res, plan.crtc, plan.x, plan.y, width, height,
                      plan.screenWidth, plan.screenHeight);
    }
    int minW, minH, maxW, maxH;
    if (XRRGetScreenSizeRange(m_pDisplay, m_root, &minW, &minH, &maxW, &maxH)) {
        if (plan.screenWidth > maxW || plan.screenHeight > maxH) return false;
        plan.screenWidth = std::max(plan.screenWidth, minW);
        plan.screenHeight = std::max(plan.screenHeight, minH);
    }
    return true;
}

// The screen must hold the CRTC at every step: grow it first to cover both the old and the
// new picture, switch the CRTC, then shrink it to the new size. Other clients see only the
// end, since the server is grabbed meanwhile.
bool X11Randr::ApplySwitch(XRRScreenResources* res, const Plan& plan, int oldW, int oldH) {
    // Keep the physical size's pixels per millimetre as they were at the start.
    auto mm = [](int pixels, int savedMm, int savedPixels) {
        return savedPixels > 0 ? static_cast<int>(static_cast<long long>(pixels) * savedMm / savedPixels)
                               : savedMm;
    };
    auto setScreen = [&](int w, int h) {
        XRRSetScreenSize(m_pDisplay, m_root, w, h, mm(w, m_nSavedMmWidth, m_nSavedWidth),
                         mm(h, m_nSavedMmHeight, m_nSavedHeight));
    };
    const int growW = std::max(oldW, plan.screenWidth), growH = std::max(oldH, plan.screenHeight);
    const bool grows = growW != oldW || growH != oldH;
    bool ok;
    XGrabServer(m_pDisplay);
    {
        X11ErrorTrap trap(m_pDisplay);
        if (grows) setScreen(growW, growH);
        std::vector<RROutput> outputs = plan.outputs;
        const Status status = XRRSetCrtcConfig(m_pDisplay, res, plan.crtc, CurrentTime, plan.x,
                                               plan.y, plan.mode, plan.rotation, outputs.data(),
                                               static_cast<int>(outputs.size()));
        ok = status == RRSetConfigSuccess;
        if (ok && (plan.screenWidth != growW || plan.screenHeight != growH))
            setScreen(plan.screenWidth, plan.screenHeight);
        if (!ok && grows) setScreen(oldW, oldH);
        ok = !trap.Failed() && ok;
    }
    XUngrabServer(m_pDisplay);
    XSync(m_pDisplay, False);
    return ok;
}

}  // namespace vt
