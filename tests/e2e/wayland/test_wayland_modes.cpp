// velvettide's other roles on Wayland: its own window (q, Escape, closing; a resize), the
// background over a wallpaper program, under other windows and clear of a panel, -root on a
// compositor without layer-shell (weston), and -root started by an idle daemon (swayidle) and
// ended by input.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "hack_on_sway.h"

namespace vt::e2e {
namespace {

namespace fs = std::filesystem;

// A process's options: `environment`, then the home's folders, standard error to `errors`.
Process::Options OptionsWith(const Environment& environment, const TempHome* home, const std::string& errors = "") {
    Process::Options options;
    options.environment = environment;
    if (home)
        for (const auto& variable : home->Environment(""))
            if (variable.first != "DISPLAY") options.environment.push_back(variable);
    options.stderrPath = errors;
    return options;
}

// The pixels of `p` inside the rectangle x0..x1 x y0..y1.
std::vector<uint32_t> Inside(const ScreenPicture& p, int x0, int y0, int x1, int y1) {
    std::vector<uint32_t> pixels;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) pixels.push_back(p.RawAt(x, y));
    return pixels;
}

// ---- The window ----

struct WindowEnding {
    const char* name;
    std::function<bool(SwaySession&)> end;
};

class WaylandWindow : public ::testing::TestWithParam<WindowEnding> {};

// The tiled window fills the output but for sway's title bar and borders: where its pixels are
// plasma, the rows below the title (from `top`) and within the borders.
std::string WindowPlasmaProblems(const ScreenPicture& output, int top) {
    ScreenPicture inside = output;
    const int border = 4;
    inside.width = output.width - 2 * border;
    inside.height = output.height - top - border;
    if (inside.width <= 0 || inside.height <= 0) return "the output is too small";
    inside.raw.clear();
    for (int y = top; y < top + inside.height; ++y)
        for (int x = border; x < border + inside.width; ++x) inside.raw.push_back(output.RawAt(x, y));
    ScreenPicture none;
    return PlasmaProblems(inside, inside.width, inside.height, none);
}

TEST_P(WaylandWindow, TitledResizedAndEnded) {
    SwaySession sway({.outputs = {{1024, 768}}});
    ASSERT_TRUE(sway.Ok()) << sway.Error();
    TempHome home;
    const std::string errors = (home.Root() / "stderr").string();
    Process hack = StartHackOnSway(sway, home, {}, errors);
    std::string problems = "no picture";
    auto plasma = [&](const ScreenPicture& p) { return (problems = WindowPlasmaProblems(p, 40)).empty(); };
    ASSERT_TRUE(sway.WaitForCapture("HEADLESS-1", plasma)) << problems;
    // sway finds a window only by criteria it matches: the title and the application id.
    EXPECT_TRUE(sway.Command("[title=\"^Velvet Tide$\" app_id=\"^velvettide$\"] mark --add vt-found"));

    // A smaller output makes the tiled window smaller: a new buffer of the new size.
    ASSERT_TRUE(sway.SetMode("HEADLESS-1", 800, 600));
    EXPECT_TRUE(sway.WaitForCapture("HEADLESS-1", [&](const ScreenPicture& p) {
        return p.width == 800 && p.height == 600 && plasma(p);
    })) << problems;

    // Keys other than q and Escape do nothing.
    ASSERT_TRUE(sway.PressKey("a"));
    EXPECT_FALSE(hack.WaitExit(milliseconds{300}));
    ASSERT_TRUE(GetParam().end(sway));
    EXPECT_EQ(hack.WaitExit(kExitTimeout), std::optional<int>(0));
    EXPECT_EQ(ReadText(errors), "");
}

INSTANTIATE_TEST_SUITE_P(
    Wayland, WaylandWindow,
    ::testing::Values(WindowEnding{"Q", [](SwaySession& s) { return s.PressKey("q"); }},
                      WindowEnding{"Escape", [](SwaySession& s) { return s.PressKey("Escape"); }},
                      WindowEnding{"Closed", [](SwaySession& s) { return s.Command("[title=\"Velvet Tide\"] kill"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// On a scaled output the window too is drawn in real pixels, not doubled by the compositor.
TEST(WaylandWindowScaled, DrawnInRealPixels) {
    SwaySession sway({.outputs = {{1280, 720, 2}}});
    ASSERT_TRUE(sway.Ok()) << sway.Error();
    TempHome home;
    Process hack = StartHackOnSway(sway, home, {}, (home.Root() / "stderr").string());
    std::string problems = "no picture";
    // Below sway's title bar, drawn at scale 2 as well.
    const std::optional<ScreenPicture> shown = sway.WaitForCapture("HEADLESS-1", [&](const ScreenPicture& p) {
        return (problems = WindowPlasmaProblems(p, 80)).empty();
    });
    ASSERT_TRUE(shown) << problems;
    // Once the window has entered the output, its frames come at the output's scale.
    EXPECT_TRUE(sway.WaitForCapture("HEADLESS-1", [&](const ScreenPicture& p) {
        ScreenPicture inside = p;
        inside.raw = Inside(p, 8, 80, p.width - 8, p.height - 8);
        inside.width = p.width - 16;
        inside.height = p.height - 88;
        const double even = ShareOfEqualNeighbours(inside, false), odd = ShareOfEqualNeighbours(inside, true);
        problems = "equal pairs from even columns " + std::to_string(even) + ", from odd ones " + std::to_string(odd);
        return even < 0.95 && even - odd < 0.2;
    })) << problems;
    ASSERT_TRUE(sway.PressKey("q"));
    EXPECT_EQ(hack.WaitExit(kExitTimeout), std::optional<int>(0));
}

// ---- The background ----

TEST(WaylandBackground, PlasmaMovesBehindAWindowThatStaysOnTop) {
    SwaySession sway({.outputs = {{800, 600}}});
    ASSERT_TRUE(sway.Ok()) << sway.Error();
    // A wallpaper program runs, as in Debian's stock sway config (`output * bg`: swaybg): the
    // plasma shows over it.
    ASSERT_TRUE(PutWallpaper(sway, {"HEADLESS-1"}));
    // A still window floating at 100,100, 300x200: a terminal that shows one word. It starts in
    // its home: the session's user may not enter the build tree (a checkout in a 0700 folder).
    Process cover = sway.StartAsSessionUser({"foot", "-a", "vt-cover", "-D", sway.RuntimeDir().string(), "sh", "-c",
                                             "echo cover; exec sleep 600"},
                                            {{"HOME", sway.RuntimeDir().string()}});
    ASSERT_TRUE(WaitUntil([&] { return sway.Command("[app_id=\"vt-cover\"] floating enable, resize set 300 200, "
                                                    "move position 100 100"); },
                          kWindowTimeout, milliseconds{100}));
    std::optional<ScreenPicture> withWindow;
    ASSERT_TRUE(WaitUntil([&] {
        std::optional<ScreenPicture> a = sway.Capture("HEADLESS-1");
        std::optional<ScreenPicture> b = sway.Capture("HEADLESS-1");
        if (a && b && *a == *b) withWindow = a;
        return withWindow.has_value();
    }, kScreenTimeout, milliseconds{200}));

    TempHome home;
    const std::string errors = (home.Root() / "stderr").string();
    Process hack = StartHackOnSway(sway, home, {"--background"}, errors);
    // Outside the window the plasma, moving; the window's pixels as they were.
    const auto below = [&](const ScreenPicture& p) { return Inside(p, 0, 400, 800, 600); };
    auto lowerPart = [&](const ScreenPicture& p) {
        ScreenPicture part = p;
        part.height = 200;
        part.raw = below(p);
        return part;
    };
    // Not the wallpaper's pixels, which have colours enough to pass for plasma.
    const ScreenPicture wallpaper = lowerPart(*withWindow);
    std::optional<ScreenPicture> first = sway.WaitForCapture("HEADLESS-1", [&](const ScreenPicture& p) {
        return PlasmaProblems(lowerPart(p), 800, 200, wallpaper).empty();
    });
    ASSERT_TRUE(first) << "no plasma below the window";
    EXPECT_TRUE(sway.WaitForCapture("HEADLESS-1", [&](const ScreenPicture& p) { return below(p) != below(*first); }))
        << "the plasma does not move";
    const std::optional<ScreenPicture> now = sway.Capture("HEADLESS-1");
    ASSERT_TRUE(now);
    EXPECT_EQ(Inside(*now, 110, 130, 390, 290), Inside(*withWindow, 110, 130, 390, 290)) << "the window is covered";

    // No input of its own: a key and a click go elsewhere and end nothing.
    ASSERT_TRUE(sway.PressKey("Escape"));
    ASSERT_TRUE(sway.Click(272));
    EXPECT_FALSE(hack.WaitExit(milliseconds{500}));

    // A panel on the bottom layer too, started after it (sway 1.7 shows the surface of a layer
    // made first on top): its rows stay the panel's, the plasma moves on below them.
    if (!TestPanelPath().empty()) {
        Process panel = sway.StartAsSessionUser({sway.CopyForSessionUser(TestPanelPath()), "40", "ff00ff"});
        const auto bar = [](const ScreenPicture& p) { return Inside(p, 0, 0, p.width, 40); };
        const std::vector<uint32_t> magenta(800 * 40, 0xff00ff);
        std::optional<ScreenPicture> withPanel =
            sway.WaitForCapture("HEADLESS-1", [&](const ScreenPicture& p) { return bar(p) == magenta; });
        EXPECT_TRUE(withPanel) << "the panel is covered";
        if (withPanel) {
            EXPECT_TRUE(sway.WaitForCapture("HEADLESS-1", [&](const ScreenPicture& p) {
                return bar(p) == magenta && below(p) != below(*withPanel);
            })) << "the plasma stopped under the panel";
        }
    }
    hack.Signal(SIGTERM);
    EXPECT_EQ(hack.WaitExit(kExitTimeout), std::optional<int>(0));
    EXPECT_EQ(ReadText(errors), "");
}

// -delay caps the wallpaper's frame rate: the buffers it attaches at the compositor's frame
// callbacks come at least the delay apart (by libwayland's own trace, stamped in
// milliseconds), though the compositor calls back at every refresh. (A configure, at the
// start, is drawn at once.) Only a least spacing is asked for, which no busy machine can
// undercut.
TEST(WaylandBackground, DelayCapsTheFrameRate) {
    SwaySession sway({.outputs = {{320, 240}}});
    ASSERT_TRUE(sway.Ok()) << sway.Error();
    TempHome home;
    const std::string trace = (home.Root() / "trace").string();
    constexpr double DELAY_MS = 150;
    constexpr size_t FRAMES = 7;
    Process hack = StartHackOnSway(sway, home, {"--background", "-delay", std::to_string(int(DELAY_MS * 1000))},
                                   trace, {{"WAYLAND_DEBUG", "client"}});
    // "[1234567.890]  -> wl_surface@12.attach(...)", after "[...] wl_callback@16.done(...)":
    // the ms count has seven digits and wraps.
    std::vector<double> attached;
    auto readAttaches = [&] {
        attached.clear();
        bool afterCallback = false;
        std::istringstream lines(ReadText(trace));
        for (std::string line; std::getline(lines, line);) {
            const bool request = line.find("-> ") != std::string::npos;
            if (!request && line.find("discarded") == std::string::npos) afterCallback = line.find("wl_callback@") != std::string::npos;
            if (!request || !afterCallback || line.find("wl_surface@") == std::string::npos ||
                line.find(".attach(") == std::string::npos)
                continue;
            double ms = std::strtod(line.c_str() + line.find('[') + 1, nullptr);
            if (!attached.empty() && ms < attached.back()) ms += 1e7;
            attached.push_back(ms);
        }
        return attached.size() >= FRAMES;
    };
    ASSERT_TRUE(WaitUntil(readAttaches, kScreenTimeout, milliseconds{50})) << attached.size() << " frames came";
    for (size_t i = 1; i < FRAMES; ++i) EXPECT_GE(attached[i] - attached[i - 1], DELAY_MS / 2) << "frame " << i;
    EXPECT_GE(attached[FRAMES - 1] - attached[0], (FRAMES - 1) * DELAY_MS * 0.9);
    hack.Signal(SIGTERM);
    EXPECT_EQ(hack.WaitExit(kExitTimeout), std::optional<int>(0));
}

// ---- A compositor without layer-shell: weston ----

// weston on its headless backend with the GL renderer (Mesa's software one: the pixman
// renderer's screenshots carry the frame's unused fourth byte as alpha and lose the colours)
// and --debug, which lets weston-screenshooter in. No layer-shell there.
class Weston {
public:
    Weston() {
        char pattern[] = "/tmp/vt-weston-XXXXXX";
        if (!mkdtemp(pattern)) return;
        m_dir = pattern;
        std::ofstream(m_dir / "weston.ini") << "[core]\nidle-time=0\n";
        Process::Options options = OptionsWith(Environment(), nullptr, (m_dir / "log").string());
        options.stdoutPath = options.stderrPath;
        m_weston = Process({"weston", "--backend=headless-backend.so", "--use-gl", "--debug", "--socket=wayland-vt",
                            "--width=800", "--height=600", "--config=" + (m_dir / "weston.ini").string()},
                           options);
        m_ok = WaitUntil([&] { return fs::exists(m_dir / "wayland-vt"); }, kWindowTimeout);
    }
    ~Weston() {
        m_weston.Kill();
        std::error_code error;
        fs::remove_all(m_dir, error);
    }
    bool Ok() const { return m_ok; }
    std::vector<std::pair<std::string, std::string>> Environment() const {
        return {{"XDG_RUNTIME_DIR", m_dir.string()}, {"WAYLAND_DISPLAY", "wayland-vt"}, {"DISPLAY", ""}};
    }
    // The screen through weston-screenshooter (which writes into its working folder).
    std::optional<ScreenPicture> Capture() {
        const fs::path shots = m_dir / "shots";
        std::error_code error;
        fs::remove_all(shots, error);
        fs::create_directory(shots, error);
        Process shooter({"sh", "-c", "cd \"$1\" && exec weston-screenshooter", "sh", shots.string()},
                        OptionsWith(Environment(), nullptr));
        if (shooter.WaitExit(kExitTimeout) != std::optional<int>(0)) return std::nullopt;
        for (const auto& entry : fs::directory_iterator(shots, error)) return ReadPng(entry.path().string());
        return std::nullopt;
    }

private:
    static std::optional<ScreenPicture> ReadPng(const std::string& path) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
        image.format = PNG_FORMAT_BGRA;  // little-endian words of 0xAARRGGBB
        std::vector<uint32_t> pixels(static_cast<size_t>(image.width) * image.height);
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return std::nullopt;
        ScreenPicture picture;
        picture.width = static_cast<int>(image.width);
        picture.height = static_cast<int>(image.height);
        picture.depth = 24;
        picture.red = ColourField::FromMask(0xff0000);
        picture.green = ColourField::FromMask(0x00ff00);
        picture.blue = ColourField::FromMask(0x0000ff);
        for (uint32_t& pixel : pixels) pixel &= 0x00FFFFFF;
        picture.raw = std::move(pixels);
        return picture;
    }

    fs::path m_dir;
    Process m_weston;
    bool m_ok = false;
};

TEST(WestonFallback, FullScreenPlasmaEndedBySigterm) {
    Weston weston;
    ASSERT_TRUE(weston.Ok());
    // The desktop first: weston's first shots may come before its shell has drawn.
    std::optional<ScreenPicture> before;
    ASSERT_TRUE(WaitUntil([&] { return (before = weston.Capture()) && before->RgbAt(400, 300) != 0; },
                          kScreenTimeout, milliseconds{200}));
    TempHome home;
    Process hack({WaylandHackPath(), "-root"}, OptionsWith(weston.Environment(), &home, (home.Root() / "stderr").string()));
    std::string problems = "no picture";
    ASSERT_TRUE(WaitUntil([&] {
        const std::optional<ScreenPicture> shot = weston.Capture();
        if (shot) problems = PlasmaProblems(*shot, 800, 600, *before);
        return shot && problems.empty();
    }, kScreenTimeout, milliseconds{200})) << problems;
    hack.Signal(SIGTERM);
    EXPECT_EQ(hack.WaitExit(kExitTimeout), std::optional<int>(0));
    EXPECT_EQ(ReadText((home.Root() / "stderr").string()), "");
}

// A background needs layer-shell: without it, one line that says so and exit 1, not a window.
TEST(WestonFallback, NoBackgroundWithoutLayerShell) {
    Weston weston;
    ASSERT_TRUE(weston.Ok());
    TempHome home;
    const std::string errors = (home.Root() / "stderr").string();
    Process hack({WaylandHackPath(), "--background"}, OptionsWith(weston.Environment(), &home, errors));
    EXPECT_EQ(hack.WaitExit(kExitTimeout), std::optional<int>(1));
    EXPECT_EQ(ReadText(errors),
              "velvettide: the Wayland compositor offers no layer-shell, so there is no background to draw on\n");
}

// ---- Started by an idle daemon ----

TEST(WaylandIdle, SwayidleStartsRootAfterItsTimeoutAndInputEndsIt) {
    SwaySession sway({.outputs = {{800, 600}}});
    ASSERT_TRUE(sway.Ok()) << sway.Error();
    const std::vector<ScreenPicture> before = WallpaperPictures(sway, {"HEADLESS-1"});
    ASSERT_EQ(before.size(), 1u);
    TempHome home;
    const fs::path code = home.Root() / "code";
    // As a user writes it in sway's config, with the exit code kept for the test.
    const std::string command = "'" + WaylandHackPath() + "' -root; echo $? > '" + code.string() + "'";
    const auto started = Clock::now();
    Process idle({"swayidle", "-w", "timeout", "2", command}, OptionsWith(sway.ClientEnvironment(), &home));
    std::string problems = "no picture";
    ASSERT_TRUE(sway.WaitForCapture("HEADLESS-1", [&](const ScreenPicture& p) {
        return (problems = PlasmaProblems(p, 800, 600, before[0])).empty();
    })) << problems;
    EXPECT_GE(Clock::now() - started, milliseconds{1900}) << "started before 2 s without input";

    ASSERT_TRUE(sway.MovePointer(5, 5));
    EXPECT_TRUE(WaitUntil([&] { return ReadText(code.string()) == "0\n"; }, kExitTimeout))
        << "exit code '" << ReadText(code.string()) << "'";
    EXPECT_TRUE(sway.WaitForCapture("HEADLESS-1", [&](const ScreenPicture& p) { return p == before[0]; }));
}

}  // namespace
}  // namespace vt::e2e
