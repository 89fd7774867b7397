#include "platform/x11/x11_display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <strings.h>
#include <vector>

#include "platform/x11/x11_convert.h"
#include "platform/common/blit_clip.h"
#include "platform/common/dib_format.h"
#include "platform/common/frame_pacing.h"

namespace vt {

namespace {

// ---- handles ----
// Our handles point at these; every call checks that a handle is one of ours before using it,
// so a stale or foreign handle fails the call instead of touching freed memory.

struct BitmapObject;

struct DcObject {
    bool isScreen = false;
    BitmapObject* bitmap = nullptr;  // memory DC: the selected bitmap, if any
    GC gc = nullptr;                 // screen DC: drawing on the root, over every window
    int ascent = 0;                  // of the GC's default font: TextOutA's y is the text's top
    COLORREF textColour = 0;
    int bkMode = OPAQUE;
};

struct BitmapObject {
    PixelLayout layout;
    int width = 0;
    int height = 0;
    long stride = 0;  // bytes from one row to the next in memory
    bool topDown = false;
    std::unique_ptr<uint8_t[]> pixels;
    DcObject* selectedIn = nullptr;
};

// A rectangle of pixels seen top row first, whatever the memory order: `top` is the top row
// and `step` the signed distance to the row below it.
struct PixelView {
    uint8_t* top = nullptr;
    long step = 0;
    int width = 0;
    int height = 0;
    PixelLayout layout;

    uint8_t* Row(int y, int x) const {
        return top + y * step + static_cast<long>(x) * layout.bytesPerPixel;
    }
};

PixelView ViewOf(BitmapObject& bitmap) {
    PixelView view;
    view.width = bitmap.width;
    view.height = bitmap.height;
    view.layout = bitmap.layout;
    view.step = bitmap.topDown ? bitmap.stride : -bitmap.stride;
    view.top = bitmap.pixels.get() + (bitmap.topDown ? 0 : (bitmap.height - 1) * bitmap.stride);
    return view;
}

// ---- X error trap ----
// Xlib reports a failed request to one process-wide handler. While a trap is up, errors of
// requests sent on our connection since the trap began are recorded (that is all a handler may
// do: no X calls in it); others go on to the handler that was there before.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display) : m_pDisplay(display) {
        s_pDisplay = display;
        s_firstSerial = NextRequest(display);
        s_code = 0;
        s_previous = XSetErrorHandler(Record);
    }
    ~ErrorTrap() {
        XSync(m_pDisplay, False);
        XSetErrorHandler(s_previous);
        s_pDisplay = nullptr;
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // Waits for the server to have handled every request so far; true if any of them failed.
    bool Failed() {
        XSync(m_pDisplay, False);
        return s_code != 0;
    }

private:
    static int Record(Display* display, XErrorEvent* error) {
        if (display == s_pDisplay && error->serial >= s_firstSerial) {
            s_code = error->error_code;
            return 0;
        }
        return s_previous ? s_previous(display, error) : 0;
    }

    Display* m_pDisplay;
    static inline Display* s_pDisplay = nullptr;
    static inline unsigned long s_firstSerial = 0;
    static inline std::atomic<int> s_code{0};
    static inline XErrorHandler s_previous = nullptr;
};

int64_t MonotonicNs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

void SleepUntilNs(int64_t deadline) {
    timespec at{static_cast<time_t>(deadline / 1000000000), static_cast<long>(deadline % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}

}  // namespace

// ---- backend state: everything this backend holds, in one place ----

struct X11Display::State {
    Display* display = nullptr;
    int screen = 0;
    Window root = 0;
    Visual* visual = nullptr;
    int depth = 0;
    PixelLayout layout;          // of the screen's pixels: LAYOUT_PALETTE8 on a colour-mapped one
    // A colour-mapped screen: the pixel shown for each 5-5-5 colour, from a 6x6x6 colour cube
    // of shared cells that we allocated (and give back at the end).
    std::vector<uint8_t> pixelOf555;
    std::vector<unsigned long> cubeCells;
    bool swapBytes = false;      // the server wants pixels most significant byte first
    int rootWidth = 0;
    int rootHeight = 0;

    std::vector<std::unique_ptr<DcObject>> dcs;
    std::vector<std::unique_ptr<BitmapObject>> bitmaps;
    std::vector<std::unique_ptr<PixelConverter>> converters;  // one per pair of layouts met
    unsigned saidUnsupported = 0;

    // The image frames are put from: shared with the server when MIT-SHM works.
    bool hasShm = false;
    XImage* image = nullptr;
    XShmSegmentInfo shmInfo{};
    bool shmAttached = false;

    // Pacing: each put waits for the refresh period after the one before.
    bool pacing = true;
    double refreshHz = DEFAULT_REFRESH_HZ;
    FramePacer pacer;

    // RandR: the mode in force before the first switch, to be put back exactly.
    bool hasRandr = false;
    bool saved = false;
    RRCrtc savedCrtc = 0;
    RRMode savedMode = 0;
    int savedX = 0, savedY = 0;
    Rotation savedRotation = RR_Rotate_0;
    std::vector<RROutput> savedOutputs;
    int savedWidth = 0, savedHeight = 0, savedMmWidth = 0, savedMmHeight = 0;

    DcObject* FindDc(HDC handle) {
        for (auto& dc : dcs)
            if (reinterpret_cast<HDC>(dc.get()) == handle) return dc.get();
        return nullptr;
    }
    BitmapObject* FindBitmap(HBITMAP handle) {
        for (auto& bitmap : bitmaps)
            if (reinterpret_cast<HBITMAP>(bitmap.get()) == handle) return bitmap.get();
        return nullptr;
    }

    // Says once per kind that a call asked for something this backend doesn't do.
    void Unsupported(unsigned kind, const char* what) {
        if (saidUnsupported & kind) return;
        saidUnsupported |= kind;
        std::fprintf(stderr, "velvet-tide: X11 display: %s is not supported\n", what);
    }

    const PixelConverter* ConverterFor(const PixelLayout& source, const PixelLayout& target);
    void BuildColourCube();
    std::vector<uint32_t> ScreenPalette();
    unsigned long PixelOf(COLORREF colour);
    void MeasureRoot();
    void MeasureRefresh();
    bool EnsureImage(int width, int height);
    void FreeImage();
    bool CreateShmImage(int width, int height);
    void Pace();
    bool PutToScreen(DcObject& dc, const PixelView& source, const BlitRect& r);
    bool GetFromScreen(const PixelView& target, const BlitRect& r);
};

const PixelConverter* X11Display::State::ConverterFor(const PixelLayout& source,
                                                      const PixelLayout& target) {
    for (auto& c : converters)
        if (c->IsFor(source, target)) return c.get();
    // A run meets two or three pairs; past a handful, reuse the oldest slot.
    if (converters.size() >= 8) converters.erase(converters.begin());
    auto converter = std::make_unique<PixelConverter>();
    const bool ready = target == LAYOUT_PALETTE8 ? converter->PrepareToPalette(source, pixelOf555)
                                                 : converter->Prepare(source, target);
    if (!ready) return nullptr;
    converters.push_back(std::move(converter));
    return converters.back().get();
}

void X11Display::State::BuildColourCube() {
    const Colormap map = DefaultColormap(display, screen);
    unsigned long cube[216];
    bool have[216];
    for (int i = 0; i < 216; ++i) {
        XColor cell{};
        cell.red = static_cast<unsigned short>(i / 36 * 65535 / 5);
        cell.green = static_cast<unsigned short>(i / 6 % 6 * 65535 / 5);
        cell.blue = static_cast<unsigned short>(i % 6 * 65535 / 5);
        have[i] = XAllocColor(display, map, &cell);
        cube[i] = cell.pixel;
        if (have[i]) cubeCells.push_back(cell.pixel);
    }
    if (cubeCells.empty()) return;  // a full colour map: copies to the screen are refused
    // Each 5-5-5 colour takes its cube cell, or the nearest cell we did get.
    pixelOf555.resize(32768);
    for (uint32_t c = 0; c < 32768; ++c) {
        const int r = static_cast<int>(((c >> 10) & 31) * 5 + 15) / 31;
        const int g = static_cast<int>(((c >> 5) & 31) * 5 + 15) / 31;
        const int b = static_cast<int>((c & 31) * 5 + 15) / 31;
        int best = r * 36 + g * 6 + b, bestDistance = 1 << 30;
        for (int i = 0; !have[r * 36 + g * 6 + b] && i < 216; ++i) {
            const int dr = i / 36 - r, dg = i / 6 % 6 - g, db = i % 6 - b;
            const int distance = dr * dr + dg * dg + db * db;
            if (have[i] && distance < bestDistance) best = i, bestDistance = distance;
        }
        pixelOf555[c] = static_cast<uint8_t>(cube[best]);
    }
}

// What each of the colour map's cells shows now, as 0x00RRGGBB.
std::vector<uint32_t> X11Display::State::ScreenPalette() {
    std::vector<uint32_t> palette(256, 0);
    XColor cells[256];
    const int count = std::min(256, visual->map_entries);
    for (int i = 0; i < count; ++i) {
        cells[i].pixel = static_cast<unsigned long>(i);
        cells[i].flags = DoRed | DoGreen | DoBlue;
    }
    XQueryColors(display, DefaultColormap(display, screen), cells, count);
    for (int i = 0; i < count; ++i) {
        const uint32_t red = cells[i].red >> 8, green = cells[i].green >> 8, blue = cells[i].blue >> 8;
        palette[i] = red << 16 | green << 8 | blue;
    }
    return palette;
}

// The screen pixel nearest to `colour`.
unsigned long X11Display::State::PixelOf(COLORREF colour) {
    if (IsUsableLayout(layout)) return PixelOfColour(layout, colour);
    if (!pixelOf555.empty()) return pixelOf555[PixelOfColour(LAYOUT_555, colour)];
    const unsigned sum = (colour & 0xFF) + ((colour >> 8) & 0xFF) + ((colour >> 16) & 0xFF);
    return sum >= 384 ? WhitePixel(display, screen) : BlackPixel(display, screen);
}

void X11Display::State::MeasureRoot() {
    Window ignoredRoot;
    int x, y;
    unsigned width, height, border, rootDepth;
    if (XGetGeometry(display, root, &ignoredRoot, &x, &y, &width, &height, &border, &rootDepth)) {
        rootWidth = static_cast<int>(width);
        rootHeight = static_cast<int>(height);
    }
}

// ---- RandR helpers ----

namespace {

struct RandrView {
    XRRScreenResources* res = nullptr;
    RROutput output = 0;
    XRROutputInfo* outputInfo = nullptr;
    XRRCrtcInfo* crtcInfo = nullptr;

    RandrView() = default;
    RandrView(const RandrView&) = delete;
    RandrView& operator=(const RandrView&) = delete;
    ~RandrView() {
        if (crtcInfo) XRRFreeCrtcInfo(crtcInfo);
        if (outputInfo) XRRFreeOutputInfo(outputInfo);
        if (res) XRRFreeScreenResources(res);
    }
};

// The output in use: the primary one, else the first connected output that has a CRTC.
bool FindOutputInUse(Display* display, Window root, RandrView& view) {
    view.res = XRRGetScreenResourcesCurrent(display, root);
    if (!view.res) return false;
    auto tryOutput = [&](RROutput output) {
        XRROutputInfo* info = XRRGetOutputInfo(display, view.res, output);
        if (info && info->connection == RR_Connected && info->crtc) {
            view.output = output;
            view.outputInfo = info;
            return true;
        }
        if (info) XRRFreeOutputInfo(info);
        return false;
    };
    const RROutput primary = XRRGetOutputPrimary(display, root);
    bool found = primary && tryOutput(primary);
    for (int i = 0; !found && i < view.res->noutput; ++i) found = tryOutput(view.res->outputs[i]);
    if (!found) return false;
    view.crtcInfo = XRRGetCrtcInfo(display, view.res, view.outputInfo->crtc);
    return view.crtcInfo != nullptr;
}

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

}  // namespace

void X11Display::State::MeasureRefresh() {
    double hz = 0;  // a mode that doesn't say
    if (hasRandr) {
        RandrView view;
        if (FindOutputInUse(display, root, view) && view.crtcInfo->mode) {
            const XRRModeInfo* mode = ModeById(view.res, view.crtcInfo->mode);
            if (mode) hz = RefreshOf(*mode);
        }
    }
    refreshHz = UsableRefreshHz(hz);
    pacer.SetPeriod(RefreshPeriodNs(refreshHz));
    pacer.Restart();  // a new mode, a new rhythm
}

// ---- the image frames are put from ----

void X11Display::State::FreeImage() {
    if (!image) return;
    if (shmAttached) {
        XShmDetach(display, &shmInfo);
        XSync(display, False);
        shmAttached = false;
    }
    if (shmInfo.shmaddr) {
        image->data = nullptr;  // not XDestroyImage's to free: it is the shared segment
        shmdt(shmInfo.shmaddr);
        shmInfo = {};
    }
    XDestroyImage(image);
    image = nullptr;
}

bool X11Display::State::CreateShmImage(int width, int height) {
    image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr,
                            &shmInfo, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!image) return false;
    const size_t bytes = static_cast<size_t>(image->bytes_per_line) * image->height;
    shmInfo.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (shmInfo.shmid < 0) {
        XDestroyImage(image);
        image = nullptr;
        shmInfo = {};
        return false;
    }
    void* address = shmat(shmInfo.shmid, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(shmInfo.shmid, IPC_RMID, nullptr);
        XDestroyImage(image);
        image = nullptr;
        shmInfo = {};
        return false;
    }
    shmInfo.shmaddr = image->data = static_cast<char*>(address);
    shmInfo.readOnly = False;
    bool attached;
    {
        // A server on another machine, or one that may not see our segment, refuses the
        // attach with an error rather than a result: trap it and fall back to XPutImage.
        ErrorTrap trap(display);
        attached = XShmAttach(display, &shmInfo) && !trap.Failed();
    }
    // Marked for removal at once: abnormal termination is the rule for a screen saver, and a
    // killed process must leave no segment behind. It lives on while attached.
    shmctl(shmInfo.shmid, IPC_RMID, nullptr);
    shmAttached = attached;
    if (!attached) {
        FreeImage();
        return false;
    }
    return true;
}

// An image of at least width x height, made at most once per screen size: frames reuse it.
bool X11Display::State::EnsureImage(int width, int height) {
    if (image && image->width >= width && image->height >= height) return true;
    FreeImage();
    width = std::max(width, rootWidth);
    height = std::max(height, rootHeight);
    if (hasShm && CreateShmImage(width, height)) return true;
    hasShm = false;  // once refused, always refused on this connection
    image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                         static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (!image) return false;
    // XDestroyImage frees the data with free(), so it comes from malloc.
    image->data = static_cast<char*>(std::malloc(static_cast<size_t>(image->bytes_per_line) * height));
    if (!image->data) {
        XDestroyImage(image);
        image = nullptr;
        return false;
    }
    return true;
}

// Frames go out at the display's refresh rate: an unpaced loop strobes the picture at hundreds
// of frames per second (a hazard to people sensitive to flashing light) and holds a core for
// pictures nobody can see. A frame shown less than one period after the one before waits for
// the next period boundary; a machine slower than the display never waits, and a late frame
// starts the count of periods anew from itself.
void X11Display::State::Pace() {
    if (!pacing) return;
    const int64_t now = MonotonicNs();
    const int64_t shown = pacer.ShowTime(now);
    if (shown > now) SleepUntilNs(shown);
}

bool X11Display::State::PutToScreen(DcObject& dc, const PixelView& source, const BlitRect& r) {
    const PixelConverter* converter = ConverterFor(source.layout, layout);
    if (!converter || !EnsureImage(r.w, r.h)) return false;
    auto* data = reinterpret_cast<uint8_t*>(image->data);
    const long stride = image->bytes_per_line;
    for (int y = 0; y < r.h; ++y) {
        uint8_t* row = data + y * stride;
        converter->ConvertRow(source.Row(r.sy + y, r.sx), row, r.w);
        if (swapBytes) SwapPixelBytes(row, r.w, layout.bytesPerPixel);
    }
    Pace();
    const auto w = static_cast<unsigned>(r.w), h = static_cast<unsigned>(r.h);
    if (shmAttached)
        XShmPutImage(display, root, dc.gc, image, 0, 0, r.dx, r.dy, w, h, False);
    else
        XPutImage(display, root, dc.gc, image, 0, 0, r.dx, r.dy, w, h);
    // The server has read the segment (so the next frame may overwrite it) and shown the frame.
    XSync(display, False);
    return true;
}

bool X11Display::State::GetFromScreen(const PixelView& target, const BlitRect& r) {
    // A colour map's cells can change at any time: its converter is made for each copy.
    PixelConverter fromPalette;
    const PixelConverter* converter =
        layout == LAYOUT_PALETTE8
            ? (fromPalette.PrepareFromPalette(ScreenPalette(), target.layout) ? &fromPalette : nullptr)
            : ConverterFor(layout, target.layout);
    if (!converter) return false;
    XImage* shot = nullptr;
    {
        ErrorTrap trap(display);  // the rectangle is inside the root, but the root may shrink
        shot = XGetImage(display, root, r.sx, r.sy, static_cast<unsigned>(r.w),
                         static_cast<unsigned>(r.h), AllPlanes, ZPixmap);
        if (trap.Failed() && shot) {
            XDestroyImage(shot);
            shot = nullptr;
        }
    }
    if (!shot) return false;
    const bool usable = shot->bits_per_pixel == layout.bytesPerPixel * 8;
    for (int y = 0; usable && y < r.h; ++y) {
        auto* row = reinterpret_cast<uint8_t*>(shot->data) + y * static_cast<long>(shot->bytes_per_line);
        if (swapBytes) SwapPixelBytes(row, r.w, layout.bytesPerPixel);
        converter->ConvertRow(row, target.Row(r.dy + y, r.dx), r.w);
    }
    XDestroyImage(shot);
    return usable;
}

// ---- construction ----

X11Display::X11Display(_XDisplay* display) : m_pState(std::make_unique<State>()) {
    State& s = *m_pState;
    s.display = display;
    if (!display) return;
    s.screen = DefaultScreen(display);
    s.root = RootWindow(display, s.screen);
    s.visual = DefaultVisual(display, s.screen);
    s.depth = DefaultDepth(display, s.screen);

    int bitsPerPixel = 0, count = 0;
    if (XPixmapFormatValues* formats = XListPixmapFormats(display, &count)) {
        for (int i = 0; i < count; ++i)
            if (formats[i].depth == s.depth) bitsPerPixel = formats[i].bits_per_pixel;
        XFree(formats);
    }
    const int visualClass = s.visual->c_class;
    if (visualClass == TrueColor || visualClass == DirectColor) {
        s.layout = {static_cast<uint32_t>(s.visual->red_mask),
                    static_cast<uint32_t>(s.visual->green_mask),
                    static_cast<uint32_t>(s.visual->blue_mask), bitsPerPixel / 8};
    } else if (bitsPerPixel == 8) {
        s.layout = LAYOUT_PALETTE8;
        s.BuildColourCube();
    }
    const bool littleHost = std::endian::native == std::endian::little;
    s.swapBytes = (ImageByteOrder(display) == LSBFirst) != littleHost;

    s.hasShm = XShmQueryExtension(display);
    int eventBase, errorBase, major = 0, minor = 0;
    s.hasRandr = XRRQueryExtension(display, &eventBase, &errorBase) &&
                 XRRQueryVersion(display, &major, &minor) && (major > 1 || (major == 1 && minor >= 2));
    s.MeasureRoot();
    s.MeasureRefresh();
}

X11Display::~X11Display() {
    State& s = *m_pState;
    if (!s.display) return;
    s.FreeImage();
    if (!s.cubeCells.empty())
        XFreeColors(s.display, DefaultColormap(s.display, s.screen), s.cubeCells.data(),
                    static_cast<int>(s.cubeCells.size()), 0);
    for (auto& dc : s.dcs)
        if (dc->gc) XFreeGC(s.display, dc->gc);
    XSync(s.display, False);
}

void X11Display::SetPacing(bool on) {
    if (on && !m_pState->pacing) m_pState->pacer.Restart();
    m_pState->pacing = on;
}
double X11Display::RefreshRate() const { return m_pState->refreshHz; }
bool X11Display::UsesSharedMemory() const { return m_pState->hasShm; }

// ---- device contexts ----

HDC X11Display::CreateDCA(const char* driver, const char*, const char*, const void*) {
    State& s = *m_pState;
    if (!s.display || !driver || strcasecmp(driver, "DISPLAY") != 0) return nullptr;
    auto dc = std::make_unique<DcObject>();
    dc->isScreen = true;
    XGCValues values{};
    values.subwindow_mode = IncludeInferiors;  // draw over the windows, not under them
    values.graphics_exposures = False;
    dc->gc = XCreateGC(s.display, s.root, GCSubwindowMode | GCGraphicsExposures, &values);
    if (!dc->gc) return nullptr;
    if (XFontStruct* font = XQueryFont(s.display, XGContextFromGC(dc->gc))) {
        dc->ascent = font->ascent;
        XFreeFontInfo(nullptr, font, 1);
    }
    XSetForeground(s.display, dc->gc, s.PixelOf(0));
    s.MeasureRoot();
    s.dcs.push_back(std::move(dc));
    return reinterpret_cast<HDC>(s.dcs.back().get());
}

int X11Display::GetDeviceCaps(HDC handle, int index) {
    State& s = *m_pState;
    if (!s.FindDc(handle)) return 0;
    switch (index) {
    case HORZRES: s.MeasureRoot(); return s.rootWidth;
    case VERTRES: s.MeasureRoot(); return s.rootHeight;
    case BITSPIXEL:
        // Both 16-bit formats report 16 (GetNearestColor tells them apart); depth 24 is
        // stored in 32-bit pixels but reported as the 24 bits of colour it holds.
        if (s.depth == 15 || s.depth == 16) return 16;
        return s.depth;
    default: return 0;
    }
}

COLORREF X11Display::GetNearestColor(HDC handle, COLORREF colour) {
    State& s = *m_pState;
    if (!s.FindDc(handle)) return 0xFFFFFFFF;  // CLR_INVALID
    colour &= 0x00FFFFFF;
    if (IsUsableLayout(s.layout)) return NearestColour(s.layout, colour);
    // A colour-mapped screen: ask the server what it would show, and give the cell back.
    XColor cell{};
    cell.red = static_cast<unsigned short>((colour & 0xFF) * 257);
    cell.green = static_cast<unsigned short>(((colour >> 8) & 0xFF) * 257);
    cell.blue = static_cast<unsigned short>(((colour >> 16) & 0xFF) * 257);
    const Colormap map = DefaultColormap(s.display, s.screen);
    if (!XAllocColor(s.display, map, &cell)) return colour;
    XFreeColors(s.display, map, &cell.pixel, 1, 0);
    const COLORREF red = cell.red >> 8, green = cell.green >> 8, blue = cell.blue >> 8;
    return red | green << 8 | blue << 16;
}

BOOL X11Display::DeleteDC(HDC handle) {
    State& s = *m_pState;
    DcObject* dc = s.FindDc(handle);
    if (!dc) return FALSE;
    if (dc->bitmap) dc->bitmap->selectedIn = nullptr;  // the bitmap lives on, unselected
    if (dc->gc) XFreeGC(s.display, dc->gc);
    std::erase_if(s.dcs, [dc](const auto& p) { return p.get() == dc; });
    return TRUE;
}

HDC X11Display::CreateCompatibleDC(HDC handle) {
    State& s = *m_pState;
    if (handle && !s.FindDc(handle)) return nullptr;
    s.dcs.push_back(std::make_unique<DcObject>());
    return reinterpret_cast<HDC>(s.dcs.back().get());
}

// ---- bitmaps ----

HBITMAP X11Display::CreateDIBSection(HDC handle, const BITMAPINFO* info, UINT usage, void** bits,
                                     void* section, DWORD) {
    State& s = *m_pState;
    if (bits) *bits = nullptr;
    // The DC only matters for palette DIBs, which we don't make; a missing one is fine.
    if (handle && !s.FindDc(handle)) return nullptr;
    if (!info || usage != DIB_RGB_COLORS) return nullptr;
    if (section) {
        s.Unsupported(1u << 0, "a DIB section in a file mapping");
        return nullptr;
    }
    const DibFormat format = DescribeDib(*info);
    if (!format.HasPixels() || info->bmiHeader.biPlanes != 1) return nullptr;

    auto bitmap = std::make_unique<BitmapObject>();
    bitmap->layout = format.layout;
    bitmap->width = format.width;
    bitmap->height = format.rows;
    bitmap->stride = static_cast<long>(format.stride);
    bitmap->topDown = !format.bottomUp;
    bitmap->pixels.reset(new (std::nothrow) uint8_t[static_cast<size_t>(format.Bytes())]());
    if (!bitmap->pixels) return nullptr;
    if (bits) *bits = bitmap->pixels.get();
    s.bitmaps.push_back(std::move(bitmap));
    return reinterpret_cast<HBITMAP>(s.bitmaps.back().get());
}

HBITMAP X11Display::SelectObject(HDC handle, HBITMAP bitmapHandle) {
    State& s = *m_pState;
    DcObject* dc = s.FindDc(handle);
    BitmapObject* bitmap = s.FindBitmap(bitmapHandle);
    // A bitmap is the surface of one memory DC at a time.
    if (!dc || dc->isScreen || !bitmap || (bitmap->selectedIn && bitmap->selectedIn != dc))
        return nullptr;
    BitmapObject* previous = dc->bitmap;
    if (previous) previous->selectedIn = nullptr;
    dc->bitmap = bitmap;
    bitmap->selectedIn = dc;
    return reinterpret_cast<HBITMAP>(previous);
}

BOOL X11Display::DeleteObject(HBITMAP handle) {
    State& s = *m_pState;
    BitmapObject* bitmap = s.FindBitmap(handle);
    // Like GDI, a bitmap still selected into a DC is not deleted: the DC would be left
    // drawing into freed memory.
    if (!bitmap || bitmap->selectedIn) return FALSE;
    std::erase_if(s.bitmaps, [bitmap](const auto& p) { return p.get() == bitmap; });
    return TRUE;
}

// ---- copies ----

BOOL X11Display::BitBlt(HDC dstHandle, int x, int y, int cx, int cy, HDC srcHandle, int x1, int y1,
                        DWORD rop) {
    State& s = *m_pState;
    DcObject* dst = s.FindDc(dstHandle);
    DcObject* src = s.FindDc(srcHandle);
    if (!dst || !src) return FALSE;
    if (rop != SRCCOPY) {
        s.Unsupported(1u << 1, "a raster operation other than SRCCOPY");
        return FALSE;
    }
    if ((!dst->isScreen && !dst->bitmap) || (!src->isScreen && !src->bitmap)) return FALSE;
    if (dst->isScreen || src->isScreen) s.MeasureRoot();
    const int dw = dst->isScreen ? s.rootWidth : dst->bitmap->width;
    const int dh = dst->isScreen ? s.rootHeight : dst->bitmap->height;
    const int sw = src->isScreen ? s.rootWidth : src->bitmap->width;
    const int sh = src->isScreen ? s.rootHeight : src->bitmap->height;
    if (cx < 0 || cy < 0) {
        s.Unsupported(1u << 5, "a mirrored BitBlt");
        return FALSE;
    }
    BlitRect r;
    if (!ClipBlit(x, y, x1, y1, cx, cy, dw, dh, sw, sh, r)) return TRUE;  // nothing to copy

    if (dst->isScreen && src->isScreen) {
        XCopyArea(s.display, s.root, s.root, dst->gc, r.sx, r.sy, static_cast<unsigned>(r.w),
                  static_cast<unsigned>(r.h), r.dx, r.dy);
        XSync(s.display, False);
        return TRUE;
    }
    if (dst->isScreen) return s.PutToScreen(*dst, ViewOf(*src->bitmap), r) ? TRUE : FALSE;
    if (src->isScreen) return s.GetFromScreen(ViewOf(*dst->bitmap), r) ? TRUE : FALSE;

    const PixelView from = ViewOf(*src->bitmap), to = ViewOf(*dst->bitmap);
    if (src->bitmap == dst->bitmap) {
        // Within one bitmap the rectangles may overlap: move rows in the order that reads
        // each row before it is overwritten.
        const size_t bytes = static_cast<size_t>(r.w) * from.layout.bytesPerPixel;
        for (int i = 0; i < r.h; ++i) {
            const int row = r.dy > r.sy ? r.h - 1 - i : i;
            std::memmove(to.Row(r.dy + row, r.dx), from.Row(r.sy + row, r.sx), bytes);
        }
        return TRUE;
    }
    const PixelConverter* converter = s.ConverterFor(from.layout, to.layout);
    if (!converter) return FALSE;
    for (int i = 0; i < r.h; ++i)
        converter->ConvertRow(from.Row(r.sy + i, r.sx), to.Row(r.dy + i, r.dx), r.w);
    return TRUE;
}

int X11Display::StretchDIBits(HDC handle, int xDest, int yDest, int destWidth, int destHeight,
                              int xSrc, int ySrc, int srcWidth, int srcHeight, const void* bits,
                              const BITMAPINFO* info, UINT usage, DWORD rop) {
    State& s = *m_pState;
    DcObject* dc = s.FindDc(handle);
    if (!dc || !bits || !info || usage != DIB_RGB_COLORS) return 0;
    if (rop != SRCCOPY) {
        s.Unsupported(1u << 1, "a raster operation other than SRCCOPY");
        return 0;
    }
    if (destWidth != srcWidth || destHeight != srcHeight || srcWidth <= 0 || srcHeight <= 0) {
        s.Unsupported(1u << 2, "a scaled, mirrored or empty StretchDIBits");
        return 0;
    }
    const DibFormat format = DescribeDib(*info);
    if (!format.HasPixels()) return 0;
    // The source is read at the DIB stride, top row first or last as the header says; the
    // caller's buffer holds the rows the header declares, and nothing past them is read.
    PixelView source;
    source.layout = format.layout;
    source.width = format.width;
    source.height = format.rows;
    source.step = static_cast<long>(format.RowStep());
    source.top = static_cast<uint8_t*>(const_cast<void*>(bits)) + format.RowOffset(0);
    const int64_t top = format.SourceTop(ySrc, srcHeight);

    if (!dc->isScreen) {
        if (!dc->bitmap) return 0;
        BlitRect r;
        const PixelView to = ViewOf(*dc->bitmap);
        if (ClipBlit(xDest, yDest, xSrc, top, srcWidth, srcHeight, to.width, to.height,
                     source.width, source.height, r)) {
            const PixelConverter* converter = s.ConverterFor(source.layout, to.layout);
            if (!converter) return 0;
            for (int i = 0; i < r.h; ++i)
                converter->ConvertRow(source.Row(r.sy + i, r.sx), to.Row(r.dy + i, r.dx), r.w);
        }
        return srcHeight;
    }
    BlitRect r;
    if (!ClipBlit(xDest, yDest, xSrc, top, srcWidth, srcHeight, s.rootWidth, s.rootHeight,
                  source.width, source.height, r))
        return srcHeight;  // all of it off the screen or outside the picture: nothing to do
    return s.PutToScreen(*dc, source, r) ? srcHeight : 0;
}

// ---- display settings ----

namespace {

// The screen size that holds every active CRTC, ours showing `ourMode` at (x, y).
void ScreenSizeFor(Display* display, const XRRScreenResources* res, RRCrtc ours, int x, int y,
                   int width, int height, int& screenWidth, int& screenHeight) {
    screenWidth = x + width;
    screenHeight = y + height;
    for (int i = 0; i < res->ncrtc; ++i) {
        if (res->crtcs[i] == ours) continue;
        XRRCrtcInfo* info = XRRGetCrtcInfo(display, const_cast<XRRScreenResources*>(res), res->crtcs[i]);
        if (!info) continue;
        if (info->mode) {
            screenWidth = std::max(screenWidth, info->x + static_cast<int>(info->width));
            screenHeight = std::max(screenHeight, info->y + static_cast<int>(info->height));
        }
        XRRFreeCrtcInfo(info);
    }
}

}  // namespace

namespace {

// Where a switch puts the output's CRTC, and the screen size that holds it.
struct CrtcPlan {
    RRCrtc crtc = 0;
    RRMode mode = 0;
    int x = 0, y = 0;
    Rotation rotation = RR_Rotate_0;
    std::vector<RROutput> outputs;
    int screenWidth = 0, screenHeight = 0;
};

void SaveStartMode(X11Display::State& s, const RandrView& view);
bool PlanSwitch(X11Display::State& s, const RandrView& view, int width, int height, CrtcPlan& plan);
bool ApplySwitch(X11Display::State& s, XRRScreenResources* res, const CrtcPlan& plan);

}  // namespace

// X cannot change the depth of a running server: the size is what switches, and the depth
// stays the server's whatever the caller asks for (the program measures the screen after the
// switch, so it builds for the depth that really is). Only modes the output already offers are
// used; none are ever made, since a made-up mode can drive a real monitor out of its range.
LONG X11Display::ChangeDisplaySettingsA(DEVMODEA* mode, DWORD) {
    State& s = *m_pState;
    if (!s.display) return DISP_CHANGE_FAILED;
    if (!s.hasRandr) {
        s.Unsupported(1u << 3, "changing the display mode without XRandR 1.2");
        return DISP_CHANGE_FAILED;
    }
    RandrView view;
    if (!FindOutputInUse(s.display, s.root, view)) return DISP_CHANGE_FAILED;
    s.MeasureRoot();
    if (!s.saved) SaveStartMode(s, view);

    // No mode asks for the one the session started with; a mode without a size keeps the
    // size in force.
    int width = mode ? s.rootWidth : s.savedWidth, height = mode ? s.rootHeight : s.savedHeight;
    if (mode && (mode->dmFields & DM_PELSWIDTH)) width = static_cast<int>(mode->dmPelsWidth);
    if (mode && (mode->dmFields & DM_PELSHEIGHT)) height = static_cast<int>(mode->dmPelsHeight);
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return DISP_CHANGE_BADMODE;

    CrtcPlan plan;
    if (!PlanSwitch(s, view, width, height, plan)) return DISP_CHANGE_BADMODE;
    const bool ok = ApplySwitch(s, view.res, plan);
    s.MeasureRoot();
    s.MeasureRefresh();
    return ok ? DISP_CHANGE_SUCCESSFUL : DISP_CHANGE_FAILED;
}

namespace {

// Remembers the mode, place and screen size in force before the first switch.
void SaveStartMode(X11Display::State& s, const RandrView& view) {
    const XRRCrtcInfo& crtc = *view.crtcInfo;
    s.saved = true;
    s.savedCrtc = view.outputInfo->crtc;
    s.savedMode = crtc.mode;
    s.savedX = crtc.x;
    s.savedY = crtc.y;
    s.savedRotation = crtc.rotation;
    s.savedOutputs.assign(crtc.outputs, crtc.outputs + crtc.noutput);
    s.savedWidth = s.rootWidth;
    s.savedHeight = s.rootHeight;
    s.savedMmWidth = DisplayWidthMM(s.display, s.screen);
    s.savedMmHeight = DisplayHeightMM(s.display, s.screen);
}

// The CRTC set-up that shows width x height: back at the start size exactly the saved one,
// else an offered mode of that size on the output in use. False when there is none.
bool PlanSwitch(X11Display::State& s, const RandrView& view, int width, int height, CrtcPlan& plan) {
    const XRRCrtcInfo& crtc = *view.crtcInfo;
    if (width == s.savedWidth && height == s.savedHeight && s.savedMode) {
        plan = {s.savedCrtc, s.savedMode, s.savedX, s.savedY, s.savedRotation, s.savedOutputs,
                s.savedWidth, s.savedHeight};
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
        ScreenSizeFor(s.display, view.res, plan.crtc, plan.x, plan.y, width, height,
                      plan.screenWidth, plan.screenHeight);
    }
    int minW, minH, maxW, maxH;
    if (XRRGetScreenSizeRange(s.display, s.root, &minW, &minH, &maxW, &maxH)) {
        if (plan.screenWidth > maxW || plan.screenHeight > maxH) return false;
        plan.screenWidth = std::max(plan.screenWidth, minW);
        plan.screenHeight = std::max(plan.screenHeight, minH);
    }
    return true;
}

// The screen must hold the CRTC at every step: grow it first to cover both the old and the
// new picture, switch the CRTC, then shrink it to the new size. Other clients see only the
// end, since the server is grabbed meanwhile.
bool ApplySwitch(X11Display::State& s, XRRScreenResources* res, const CrtcPlan& plan) {
    // Keep the physical size's pixels per millimetre as they were at the start.
    auto mm = [](int pixels, int savedMm, int savedPixels) {
        return savedPixels > 0 ? static_cast<int>(static_cast<long long>(pixels) * savedMm / savedPixels)
                               : savedMm;
    };
    auto setScreen = [&](int w, int h) {
        XRRSetScreenSize(s.display, s.root, w, h, mm(w, s.savedMmWidth, s.savedWidth),
                         mm(h, s.savedMmHeight, s.savedHeight));
    };
    const int oldW = s.rootWidth, oldH = s.rootHeight;
    const int growW = std::max(oldW, plan.screenWidth), growH = std::max(oldH, plan.screenHeight);
    const bool grows = growW != oldW || growH != oldH;
    bool ok;
    XGrabServer(s.display);
    {
        ErrorTrap trap(s.display);
        if (grows) setScreen(growW, growH);
        std::vector<RROutput> outputs = plan.outputs;
        const Status status = XRRSetCrtcConfig(s.display, res, plan.crtc, CurrentTime, plan.x, plan.y,
                                               plan.mode, plan.rotation, outputs.data(),
                                               static_cast<int>(outputs.size()));
        ok = status == RRSetConfigSuccess;
        if (ok && (plan.screenWidth != growW || plan.screenHeight != growH))
            setScreen(plan.screenWidth, plan.screenHeight);
        if (!ok && grows) setScreen(oldW, oldH);
        ok = !trap.Failed() && ok;
    }
    XUngrabServer(s.display);
    XSync(s.display, False);
    return ok;
}

}  // namespace

// ---- text ----

COLORREF X11Display::SetTextColor(HDC handle, COLORREF colour) {
    State& s = *m_pState;
    DcObject* dc = s.FindDc(handle);
    if (!dc) return 0xFFFFFFFF;  // CLR_INVALID
    const COLORREF previous = dc->textColour;
    dc->textColour = colour & 0x00FFFFFF;
    if (dc->gc) XSetForeground(s.display, dc->gc, s.PixelOf(dc->textColour));
    return previous;
}

int X11Display::SetBkMode(HDC handle, int mode) {
    DcObject* dc = m_pState->FindDc(handle);
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    const int previous = dc->bkMode;
    dc->bkMode = mode;
    return previous;
}

BOOL X11Display::TextOutA(HDC handle, int x, int y, const char* text, int length) {
    State& s = *m_pState;
    DcObject* dc = s.FindDc(handle);
    if (!dc || length < 0 || (length > 0 && !text)) return FALSE;
    if (!dc->isScreen) {
        s.Unsupported(1u << 4, "text on a memory DC");
        return FALSE;
    }
    if (length == 0) return TRUE;
    const int baseline = y + dc->ascent;
    if (dc->bkMode == TRANSPARENT) {
        XDrawString(s.display, s.root, dc->gc, x, baseline, text, length);
    } else {
        XSetBackground(s.display, dc->gc, s.PixelOf(0xFFFFFF));
        XDrawImageString(s.display, s.root, dc->gc, x, baseline, text, length);
    }
    XFlush(s.display);
    return TRUE;
}

}  // namespace vt
