// velvettide on a private Xvfb, without the daemon: where it draws (the root, a window given
// by id or by XSCREENSAVER_WINDOW, a window of its own), in which format, how it follows a
// resize, what it never does (grab, refuse a second copy), and the ways it ends.
#include "hack_fixture.h"
#include "plasma_checks.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xdamage.h>

#include <csignal>
#include <filesystem>
#include <cstdio>
#include <algorithm>
#include <functional>

namespace vt::e2e {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr WindowGeometry kArea{120, 90, 240, 160};

std::string Hex(Window window) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", window);
    return text;
}

class Hack : public HackTest {
protected:
    // Plasma that covers `area` and moves: the later of two different pictures of it.
    std::optional<ScreenPicture> MovingPlasma(const ScreenPicture& before, const WindowGeometry& area) {
        auto first = WaitForPicture([&](const ScreenPicture& p) { return PlasmaInside(p, before, area); });
        if (first) {
            auto later = WaitForPicture(
                [&](const ScreenPicture& p) { return PlasmaInside(p, before, area) && p.raw != first->raw; });
            if (later) return later;
        }
        ADD_FAILURE() << "no moving plasma in " << area.width << "x" << area.height << "+" << area.x << "+"
                      << area.y;
        return std::nullopt;
    }
    void EndWithSigterm(Process& hack) {
        hack.Signal(SIGTERM);
        EXPECT_EQ(ExpectExit(hack, "SIGTERM"), 0);
        EXPECT_EQ(HackErrors(), "");
    }
};

// -root without a daemon: the root window itself, in the format the screen's depth calls for
// (the same checks as the saver's own pictures).
class HackDepth : public Hack, public ::testing::WithParamInterface<int> {};

TEST_P(HackDepth, RootInTheScreensFormat) {
    ASSERT_NO_FATAL_FAILURE(StartServer(kWidth, kHeight, GetParam()));
    const ScreenPicture desktop = Grab();
    Process hack = StartHack({"-root"});
    const auto plasma = MovingPlasma(desktop, {0, 0, kWidth, kHeight});
    ASSERT_TRUE(plasma);
    EXPECT_GE(ShareDiffering(*plasma, desktop), 0.95) << "the plasma does not cover the root";
    EXPECT_TRUE(FitsTheVisual(*plasma)) << "pixels carry bits outside the depth-" << GetParam() << " visual";
    EXPECT_EQ(DrawnAtDepthProblems(*plasma, GetParam()), "");
    EXPECT_EQ(Server().RootSize(), std::make_pair(kWidth, kHeight)) << "the hack changed the screen's mode";
    EndWithSigterm(hack);
}

INSTANTIATE_TEST_SUITE_P(Depths, HackDepth, ::testing::Values(15, 16, 24),
                         [](const auto& info) { return "Depth" + std::to_string(info.param); });

// A window named by -window-id (hex or decimal), by XSCREENSAVER_WINDOW, or by that variable
// under -root (the daemon's window stands in for the root): plasma inside it, the rest of the
// screen untouched, and no grab taken.
TEST_F(Hack, DrawsInTheWindowItIsGivenOnly) {
    struct Case {
        const char* what;
        std::function<std::vector<std::string>(Window)> arguments;
        bool viaEnvironment;
    };
    const Case cases[] = {
        {"-window-id in hex", [](Window w) { return std::vector<std::string>{"-window-id", Hex(w)}; }, false},
        {"--window-id in decimal",
         [](Window w) { return std::vector<std::string>{"--window-id", std::to_string(w)}; }, false},
        {"XSCREENSAVER_WINDOW", [](Window) { return std::vector<std::string>{}; }, true},
        {"--root and XSCREENSAVER_WINDOW", [](Window) { return std::vector<std::string>{"--root"}; }, true},
    };
    ASSERT_NO_FATAL_FAILURE(StartServer(kWidth, kHeight, 24));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Window window = MakeWindow(kArea);
        const ScreenPicture before = Grab();
        Process hack = StartHack(c.arguments(window), c.viaEnvironment ? Hex(window) : "");
        const auto plasma = MovingPlasma(before, kArea);
        ASSERT_TRUE(plasma);
        EXPECT_TRUE(EqualOutside(*plasma, before, kArea)) << "the hack drew outside its window";
        // Nothing of ours holds the keyboard or the pointer: another client can take both.
        Display* display = Server().Dpy();
        const Window root = DefaultRootWindow(display);
        EXPECT_EQ(XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime), GrabSuccess);
        EXPECT_EQ(XGrabPointer(display, root, False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime),
                  GrabSuccess);
        XUngrabKeyboard(display, CurrentTime);
        XUngrabPointer(display, CurrentTime);
        EndWithSigterm(hack);
        XDestroyWindow(display, window);
        XSync(display, False);
    }
}

// No single-instance rule: two copies draw side by side, each in its own window.
TEST_F(Hack, TwoCopiesRunSideBySide) {
    ASSERT_NO_FATAL_FAILURE(StartServer(kWidth, kHeight, 16));
    const WindowGeometry left{20, 40, 260, 200}, right{340, 40, 260, 200};
    const Window a = MakeWindow(left), b = MakeWindow(right);
    const ScreenPicture before = Grab();
    Process first = StartHack({"-window-id", Hex(a)});
    Process second = StartHack({"-window-id", Hex(b)});
    EXPECT_TRUE(MovingPlasma(before, left));
    EXPECT_TRUE(MovingPlasma(before, right));
    EXPECT_TRUE(first.Running());
    EXPECT_TRUE(second.Running());
    first.Signal(SIGTERM);
    second.Signal(SIGTERM);
    EXPECT_EQ(ExpectExit(first, "SIGTERM"), 0);
    EXPECT_EQ(ExpectExit(second, "SIGTERM"), 0);
}

// The daemon's way of ending a hack: the window destroyed under it. Exit 0, no X error said.
TEST_F(Hack, DestroyedWindowEndsItWithExit0) {
    ASSERT_NO_FATAL_FAILURE(StartServer(kWidth, kHeight, 24));
    const Window window = MakeWindow(kArea);
    const ScreenPicture before = Grab();
    Process hack = StartHack({"-window-id", Hex(window)});
    ASSERT_TRUE(MovingPlasma(before, kArea));
    XDestroyWindow(Server().Dpy(), window);
    XSync(Server().Dpy(), False);
    EXPECT_EQ(ExpectExit(hack, "the destruction of its window"), 0);
    EXPECT_EQ(HackErrors(), "");
}

// SIGTERM, SIGINT and SIGHUP end it at once, with exit 0 and nothing said.
class HackSignal : public Hack, public ::testing::WithParamInterface<int> {};

TEST_P(HackSignal, EndsItWithExit0) {
    ASSERT_NO_FATAL_FAILURE(StartServer(kWidth, kHeight, 24));
    const ScreenPicture desktop = Grab();
    Process hack = StartHack({"-root"});
    ASSERT_TRUE(MovingPlasma(desktop, {0, 0, kWidth, kHeight}));
    hack.Signal(GetParam());
    EXPECT_EQ(ExpectExit(hack, "a quit signal"), 0);
    EXPECT_EQ(HackErrors(), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, HackSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP), [](const auto& info) {
    return std::string(info.param == SIGTERM ? "SIGTERM" : info.param == SIGINT ? "SIGINT" : "SIGHUP");
});

// With nowhere given, a window of its own titled "Velvet Tide", which q, Escape and the
// close box end.
void SendDeleteWindow(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
}

enum class End { Q, Escape, CloseBox };

class HackOwnWindow : public Hack, public ::testing::WithParamInterface<End> {};

TEST_P(HackOwnWindow, EndsWithExit0) {
    ASSERT_NO_FATAL_FAILURE(StartServer(kWidth, kHeight, 24));
    const ScreenPicture desktop = Grab();
    Process hack = StartHack({});
    const Window window = WaitForNamedWindow("Velvet Tide");
    ASSERT_NE(window, static_cast<Window>(None));
    const auto geometry = GeometryOf(Server().Dpy(), window);
    ASSERT_TRUE(geometry);
    ASSERT_TRUE(MovingPlasma(desktop, *geometry));
    switch (GetParam()) {
    case End::Q:
        ASSERT_NO_FATAL_FAILURE(PressKeys(window, {"q"}));
        break;
    case End::Escape:
        ASSERT_NO_FATAL_FAILURE(PressKeys(window, {"Escape"}));
        break;
    case End::CloseBox:
        SendDeleteWindow(Server().Dpy(), window);
        break;
    }
    EXPECT_EQ(ExpectExit(hack, "the way out of its own window"), 0);
    EXPECT_EQ(HackErrors(), "");
}

INSTANTIATE_TEST_SUITE_P(Ends, HackOwnWindow, ::testing::Values(End::Q, End::Escape, End::CloseBox),
                         [](const auto& info) {
                             return std::string(info.param == End::Q        ? "q"
                                                : info.param == End::Escape ? "Escape"
                                                                            : "CloseBox");
                         });

// A resize gets a new buffer of the new size: the plasma fills the window as it grows and
// keeps inside it as it shrinks.
TEST_F(Hack, OwnWindowFollowsAResize) {
    ASSERT_NO_FATAL_FAILURE(StartServer(1024, 768, 24));
    const ScreenPicture desktop = Grab();
    Process hack = StartHack({});
    const Window window = WaitForNamedWindow("Velvet Tide");
    ASSERT_NE(window, static_cast<Window>(None));
    ASSERT_TRUE(MovingPlasma(desktop, {0, 0, 800, 600}));
    Display* display = Server().Dpy();
    for (const WindowGeometry& size : {WindowGeometry{0, 0, 1000, 700}, WindowGeometry{0, 0, 300, 200}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        XMoveResizeWindow(display, window, 0, 0, static_cast<unsigned>(size.width), static_cast<unsigned>(size.height));
        XSync(display, False);
        const auto plasma = WaitForPicture([&](const ScreenPicture& p) {
            return PlasmaInside(p, desktop, size) && EqualOutside(p, desktop, size);
        });
        EXPECT_TRUE(plasma) << "the plasma does not fill the resized window, or spills out of it";
    }
    EndWithSigterm(hack);
}

// Which rows of the picture changed between two grabs: even ones, odd ones.
std::pair<bool, bool> RowParitiesChanged(const ScreenPicture& a, const ScreenPicture& b) {
    bool even = false, odd = false;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.RawAt(x, y) != b.RawAt(x, y)) (y % 2 ? odd : even) = true;
    return {even, odd};
}

// The saved settings are the start, an option replaces one field: Low quality (motion blur)
// saved in the file draws every other row per frame, so some grabs one frame apart differ in
// one row parity only; -no-low-quality on top of that file, or no file, draws every row.
TEST_F(Hack, StartsFromTheSavedSettingsAndOptionsReplaceAField) {
    struct Case {
        const char* what;
        std::optional<SettingsRecord> saved;
        std::vector<std::string> arguments;
        bool halfFrames;
    };
    SettingsRecord lowQuality = kDefaultSettings;
    lowQuality[8] |= 0x01;
    const Case cases[] = {
        {"no file", std::nullopt, {"-root"}, false},
        {"low quality saved", lowQuality, {"-root"}, true},
        {"low quality saved, -no-low-quality", lowQuality, {"-root", "-no-low-quality"}, false},
        {"defaults saved, -low-quality", kDefaultSettings, {"-root", "-low-quality"}, true},
    };
    ASSERT_NO_FATAL_FAILURE(StartServer(160, 120, 24));
    const ScreenPicture desktop = Grab();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(Home().SettingsFile());
        if (c.saved) WriteFile(Home().SettingsFile(), SettingsBytes(*c.saved));
        Process hack = StartHack(c.arguments);
        auto previous = MovingPlasma(desktop, {0, 0, 160, 120});
        ASSERT_TRUE(previous);
        int changes = 0, halfChanges = 0;
        WaitUntil(
            [&] {
                auto now = Server().Grab();
                if (!now || now->raw == previous->raw) return false;
                const auto [even, odd] = RowParitiesChanged(*previous, *now);
                ++changes;
                halfChanges += even != odd;
                previous = std::move(now);
                return changes >= 40;
            },
            kScreenTimeout, milliseconds{1});
        EXPECT_GE(changes, 40) << "the plasma stopped";
        if (c.halfFrames)
            EXPECT_GT(halfChanges, 0) << "no frame drew only every other row";
        else
            EXPECT_EQ(halfChanges, 0) << "frames drew only every other row";
        EndWithSigterm(hack);
    }
}

// -fps keeps the frame rate on: the text is there from the first second's figure on, long
// before the saver's fifth second, and still there after its sixth.
TEST_F(Hack, FpsKeepsTheFrameRateShown) {
    ASSERT_NO_FATAL_FAILURE(StartServer(kWidth, kHeight, 24));
    const ScreenPicture desktop = Grab();
    Process hack = StartHack({"-root", "-fps"});
    ASSERT_TRUE(MovingPlasma(desktop, {0, 0, kWidth, kHeight}));
    const auto started = Clock::now();
    auto since = [&] { return std::chrono::duration_cast<milliseconds>(Clock::now() - started).count(); };
    // The text in two different frames, seen at or after `from` ms; when it was seen, and how
    // many new frames went by without it before.
    int framesWithout = 0;
    auto textSeenFrom = [&](long from) {
        std::optional<ScreenPicture> previous;
        long seenAt = -1;
        framesWithout = 0;
        WaitUntil(
            [&] {
                auto picture = Server().Grab();
                if (!picture) return false;
                if (since() >= from && previous && previous->raw != picture->raw) {
                    const auto whites = FrameRateBandWhites(*picture);
                    if (whites.size() >= kTextPixels && whites == FrameRateBandWhites(*previous)) seenAt = since();
                    framesWithout += whites.size() < kTextPixels;
                }
                previous = std::move(picture);
                return seenAt >= 0;
            },
            milliseconds{20000}, milliseconds{5});
        return seenAt;
    };
    ASSERT_GE(textSeenFrom(0), 0) << "no frame-rate text with -fps";
    // Counted in frames, not in time: a loaded machine grabs fewer of them, never more. The
    // first figure comes after the first second, some 60 frames; the fifth would be 300.
    EXPECT_LE(framesWithout, 150) << "with -fps the frame rate waited for the fifth second";
    EXPECT_GE(textSeenFrom(6500), 0) << "with -fps the frame rate went away";
    EndWithSigterm(hack);
}

// -delay caps the frame rate: the whole-screen frames reach the root at least the delay
// apart, by the server's own clock (the times of the DAMAGE events their puts make). Only a
// least spacing is asked for, which no busy machine can undercut.
TEST_F(Hack, DelayCapsTheFrameRate) {
    ASSERT_NO_FATAL_FAILURE(StartServer(kWidth, kHeight, 24));
    Display* display = Server().Dpy();
    int damageEvent = 0, damageError = 0;
    ASSERT_TRUE(XDamageQueryExtension(display, &damageEvent, &damageError));
    const Damage damage = XDamageCreate(display, DefaultRootWindow(display), XDamageReportRawRectangles);
    XSync(display, False);
    constexpr Time DELAY_MS = 150;
    constexpr size_t FRAMES = 7;
    Process hack = StartHack({"-root", "-delay", std::to_string(DELAY_MS * 1000)});
    std::vector<Time> shown;  // the server's times of the whole-screen puts
    WaitUntil(
        [&] {
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type != damageEvent + XDamageNotify) continue;
                const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
                if (notify.area.width == kWidth && notify.area.height == kHeight) shown.push_back(notify.timestamp);
            }
            return shown.size() >= FRAMES;
        },
        milliseconds{30000}, milliseconds{5});
    XDamageDestroy(display, damage);
    ASSERT_GE(shown.size(), FRAMES) << "the frames did not come";
    // From the second frame on: the first waits for none. A frame put late shortens the
    // spacing to the next by as much, never the whole run's.
    for (size_t i = 2; i < FRAMES; ++i) EXPECT_GE(shown[i] - shown[i - 1], DELAY_MS / 2) << "frame " << i;
    EXPECT_GE(shown[FRAMES - 1] - shown[1], (FRAMES - 2) * DELAY_MS * 9 / 10);
    EndWithSigterm(hack);
}

// Bad input: one line on stderr that names the problem, exit 2, and nothing drawn.
TEST_F(Hack, BadInputSaysWhatAndDrawsNothing) {
    struct Case {
        std::vector<std::string> arguments;
        std::string screensaverWindow;
        const char* named;
    };
    const Case cases[] = {
        {{"-window-id", "0x7ffff00"}, "", "0x7ffff00"},
        {{"-window-id", "zero"}, "", "'zero'"},
        {{"-bump-density", "101"}, "", "'101'"},
        {{"-sparkle"}, "", "'-sparkle'"},
        {{}, "not-a-window", "XSCREENSAVER_WINDOW"},
        {{"-root"}, "0x7ffff00", "0x7ffff00"},
        {{"-sparkle\n-root"}, "", "'-sparkle\\n-root'"},
        {{}, "0x1\n", "'0x1\\n'"},
        {{"-root", "-window-id", "0x7ffff00"}, "", "exclude each other"},
    };
    ASSERT_NO_FATAL_FAILURE(StartServer(kWidth, kHeight, 24));
    const ScreenPicture desktop = Grab();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments) + " XSCREENSAVER_WINDOW=" + c.screensaverWindow);
        Process hack = StartHack(c.arguments, c.screensaverWindow);
        EXPECT_EQ(ExpectExit(hack, "bad input"), 2);
        const std::string errors = HackErrors();
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_EQ(errors.rfind("velvettide: ", 0), 0u) << errors;
        EXPECT_NE(errors.find(c.named), std::string::npos) << errors;
        EXPECT_TRUE(Grab() == desktop) << "something was drawn";
        EXPECT_FALSE(FindWindowNamed(Server().Dpy(), "Velvet Tide")) << "a window was opened";
    }
}

}  // namespace
}  // namespace vt::e2e
