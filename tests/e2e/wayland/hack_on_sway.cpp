// gtest before the X headers that harness.h brings (their macros clash with its names).
#include <gtest/gtest.h>

#include "hack_on_sway.h"

#include <fstream>
#include <set>
#include <sstream>

#include "plasma_checks.h"

namespace vt::e2e {

std::string WaylandHackPath() { return VT_E2E_WAYLAND_HACK; }

// The child's environment is put together in order: the session's client variables, then the
// home's, then the emptied window variable.
Process StartHackOnSway(SwaySession& sway, const TempHome& home, const std::vector<std::string>& args,
                        const std::string& stderrPath) {
    Process::Options options;
    options.environment = sway.ClientEnvironment();
    // DISPLAY is held back from the home's variables, so that they do not point the program at an
    // X server.
    for (const auto& variable : home.Environment(""))
        if (variable.first != "DISPLAY") options.environment.push_back(variable);
    // Nothing of a daemon's X window: the native path is the one under test.
    options.environment.emplace_back("XSCREENSAVER_WINDOW", "");
    options.stderrPath = stderrPath;
    std::vector<std::string> argv{WaylandHackPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    return Process(argv, options);
}

bool PutWallpaper(SwaySession& sway, const std::vector<std::string>& outputs) {
    // 97 x 61 tiles, so that no plasma and no solid colour can pass for them.
    ScreenPicture tile;
    tile.width = 97;
    tile.height = 61;
    tile.depth = 24;
    tile.red = ColourField::FromMask(0xff0000);
    tile.green = ColourField::FromMask(0x00ff00);
    tile.blue = ColourField::FromMask(0x0000ff);
    // Row by row, so pixel (x, y) lands at raw[y * 97 + x], the index the check below relies on.
    // Pixel (1, 1) gets red 37, green 53 and blue 34, which is 0x253522 at raw[98].
    for (int y = 0; y < tile.height; ++y)
        for (int x = 0; x < tile.width; ++x)
            tile.raw.push_back(uint32_t((x * 37) & 255) << 16 | uint32_t((y * 53) & 255) << 8 | ((x + y) * 17 & 255));
    const std::string path = (sway.RuntimeDir() / "wallpaper.png").string();
    std::string error;
    if (!WritePng(tile, path, &error)) return false;
    // Before the command below, which has the session open the file.
    sway.GiveToSessionUser(path);
    if (!sway.Command("output * bg " + path + " tile")) return false;
    for (const std::string& output : outputs) {
        // Two pixels of the top-left tile stand for the whole wallpaper. The size is tested first,
        // so that (50, 40) lies inside the picture. The first output that never matches fails the
        // call.
        const auto shown = sway.WaitForCapture(output, [&](const ScreenPicture& p) {
            return p.width >= tile.width && p.height >= tile.height && p.RgbAt(1, 1) == tile.raw[tile.width + 1] &&
                   p.RgbAt(50, 40) == tile.raw[40 * tile.width + 50];
        });
        if (!shown) return false;
    }
    return true;
}

// One missing picture drops them all, so a result that is not empty has exactly one picture per
// output and shares its indexes.
std::vector<ScreenPicture> WallpaperPictures(SwaySession& sway, const std::vector<std::string>& outputs) {
    if (!PutWallpaper(sway, outputs)) return {};
    std::vector<ScreenPicture> pictures;
    for (const std::string& output : outputs) {
        std::optional<ScreenPicture> picture = sway.Capture(output);
        if (!picture) return {};
        pictures.push_back(std::move(*picture));
    }
    return pictures;
}

std::optional<ScreenPicture> StillCapture(SwaySession& sway, const std::string& output) {
    std::optional<ScreenPicture> previous, still;
    WaitUntil([&] {
        std::optional<ScreenPicture> picture = sway.Capture(output);
        // A failed capture leaves `previous` empty, so the two equal pictures must come from
        // captures with no failure between them.
        if (picture && previous && *picture == *previous) still = picture;
        previous = std::move(picture);
        return still.has_value();
    }, kScreenTimeout, milliseconds{100});
    return still;
}

double ShareOfEqualPixels(const ScreenPicture& a, const ScreenPicture& b) {
    // Equal sizes let one index serve both pixel arrays; the empty test avoids dividing by zero.
    if (a.width != b.width || a.height != b.height || a.raw.empty()) return 0.0;
    size_t equal = 0;
    for (size_t i = 0; i < a.raw.size(); ++i) equal += a.raw[i] == b.raw[i];
    return static_cast<double>(equal) / a.raw.size();
}

// A wrong size is reported alone, as the other checks would mean little; their findings are joined
// into one string.
std::string PlasmaProblems(const ScreenPicture& picture, int width, int height, const ScreenPicture& before) {
    if (picture.width != width || picture.height != height)
        return "a picture of " + std::to_string(picture.width) + "x" + std::to_string(picture.height) + ", not " +
               std::to_string(width) + "x" + std::to_string(height);
    std::string problems = DrawnAtDepthProblems(picture, 24);
    std::set<uint32_t> colours(picture.raw.begin(), picture.raw.end());
    if (colours.size() < 500) problems += "only " + std::to_string(colours.size()) + " colours; ";
    // The plasma may meet the old picture at a few pixels, never over a part of the output.
    const double kept = ShareOfEqualPixels(picture, before);
    // On 640x480, 1% is 3072 of 307200 pixels.
    if (kept > 0.01) problems += std::to_string(kept * 100) + "% of the pixels as before; ";
    return problems;
}

std::string WaitForPlasma(SwaySession& sway, const std::string& output, int width, int height,
                          const ScreenPicture& before) {
    // Each capture overwrites this text, so it survives only if no picture was ever judged.
    std::string problems = "no picture";
    const auto found = sway.WaitForCapture(output, [&](const ScreenPicture& p) {
        problems = PlasmaProblems(p, width, height, before);
        return problems.empty();
    });
    return found ? std::string() : output + ": " + problems;
}

double ShareOfEqualNeighbours(const ScreenPicture& p, bool odd) {
    size_t equal = 0, pairs = 0;
    // Pairs do not overlap: at width 6 even starts give (0,1), (2,3), (4,5) and odd ones (1,2),
    // (3,4). A picture narrower than one pair gives 0.
    for (int y = 0; y < p.height; ++y)
        for (int x = odd ? 1 : 0; x + 1 < p.width; x += 2, ++pairs) equal += p.RawAt(x, y) == p.RawAt(x + 1, y);
    return pairs ? static_cast<double>(equal) / pairs : 0.0;
}

void ExpectEscapeEndsTheRun(SwaySession& sway, Process& hack, const std::string& stderrPath) {
    // Checked before the key is sent, so that an earlier exit is not credited to Escape.
    EXPECT_TRUE(hack.Running());
    ASSERT_TRUE(sway.PressKey("Escape"));
    EXPECT_EQ(hack.WaitExit(kExitTimeout), std::optional<int>(0));
    // Read after the wait for the exit, when an ended process can add nothing more.
    EXPECT_EQ(ReadText(stderrPath), "");
}

std::string InhibitorPath() {
#ifdef VT_E2E_INHIBITOR
    return VT_E2E_INHIBITOR;
#else
    return {};
#endif
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace vt::e2e
