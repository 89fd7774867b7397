// vt-test-add-modes: gives the X server's first output the modes 640x480 and 800x600, so that
// the saver's display-mode switch has something to switch to. Xvfb lists only the mode it was
// started in, and a mode added through RandR lives only as long as the client that made it, so
// this program stays connected (and asleep) until it is killed. It prints "ready" once the
// modes are there. Test tool only; never part of the saver.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

struct Timing {
    unsigned width, height;
    unsigned long dotClock;
    unsigned hSyncStart, hSyncEnd, hTotal;
    unsigned vSyncStart, vSyncEnd, vTotal;
};

// The VESA 60 Hz timings of both sizes, so that a client that looks at refresh rates sees
// ordinary modes.
constexpr Timing MODES[] = {
    {640, 480, 25175000, 656, 752, 800, 490, 492, 525},
    {800, 600, 40000000, 840, 968, 1056, 601, 605, 628},
};

bool OutputHasSize(XRRScreenResources* resources, XRROutputInfo* output, unsigned width, unsigned height) {
    for (int i = 0; i < output->nmode; ++i)
        for (int m = 0; m < resources->nmode; ++m)
            if (resources->modes[m].id == output->modes[i] && resources->modes[m].width == width &&
                resources->modes[m].height == height)
                return true;
    return false;
}

bool AddMode(Display* display, Window root, RROutput output, const Timing& timing) {
    char name[32];
    std::snprintf(name, sizeof name, "%ux%u", timing.width, timing.height);
    XRRModeInfo info;
    std::memset(&info, 0, sizeof info);
    info.width = timing.width;
    info.height = timing.height;
    info.dotClock = timing.dotClock;
    info.hSyncStart = timing.hSyncStart;
    info.hSyncEnd = timing.hSyncEnd;
    info.hTotal = timing.hTotal;
    info.vSyncStart = timing.vSyncStart;
    info.vSyncEnd = timing.vSyncEnd;
    info.vTotal = timing.vTotal;
    info.name = name;
    info.nameLength = static_cast<unsigned>(std::strlen(name));
    const RRMode mode = XRRCreateMode(display, root, &info);
    if (mode == None) return false;
    XRRAddOutputMode(display, output, mode);
    return true;
}

}  // namespace

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "vt-test-add-modes: cannot open display \"%s\"\n", XDisplayName(nullptr));
        return 1;
    }
    int eventBase, errorBase, major = 0, minor = 0;
    if (!XRRQueryExtension(display, &eventBase, &errorBase) || !XRRQueryVersion(display, &major, &minor) ||
        major < 1 || (major == 1 && minor < 2)) {
        std::fprintf(stderr, "vt-test-add-modes: the server has no RandR 1.2\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    XRRScreenResources* resources = XRRGetScreenResources(display, root);
    if (!resources || resources->noutput < 1) {
        std::fprintf(stderr, "vt-test-add-modes: the server has no output\n");
        return 1;
    }
    const RROutput output = resources->outputs[0];
    XRROutputInfo* outputInfo = XRRGetOutputInfo(display, resources, output);
    for (const Timing& timing : MODES) {
        if (OutputHasSize(resources, outputInfo, timing.width, timing.height)) continue;
        if (!AddMode(display, root, output, timing)) {
            std::fprintf(stderr, "vt-test-add-modes: cannot create mode %ux%u\n", timing.width, timing.height);
            return 1;
        }
    }
    XRRFreeOutputInfo(outputInfo);
    XRRFreeScreenResources(resources);
    XSync(display, False);

    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) pause();
}
