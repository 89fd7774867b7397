// What the tests of velvettide on Wayland share: the program started as a client of a private
// sway (SwaySession) with a home of its own, a wallpaper that makes "the outputs as before" a
// picture worth comparing, and what a picture of the plasma must show.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "harness.h"
#include "screen_picture.h"
#include "sway_session.h"

namespace vt::e2e {

// The velvettide under test, by path (set by the build).
std::string WaylandHackPath();

// velvettide `args` as a client of `sway` (the test's own user), with `home`'s folders, its
// standard error into `stderrPath`.
Process StartHackOnSway(SwaySession& sway, const TempHome& home, const std::vector<std::string>& args,
                        const std::string& stderrPath);

// A tiled wallpaper of many colours on every output (swaybg), waited for on `outputs`. True
// once every one shows it.
bool PutWallpaper(SwaySession& sway, const std::vector<std::string>& outputs);

// PutWallpaper on `outputs`, then a picture of each, in their order: what "as before" is
// compared with. Empty when the wallpaper does not show or a picture cannot be had.
std::vector<ScreenPicture> WallpaperPictures(SwaySession& sway, const std::vector<std::string>& outputs);

// A picture of `output` once it holds still (two captures in a row alike): right after sway
// starts, its first frame may not be drawn yet.
std::optional<ScreenPicture> StillCapture(SwaySession& sway, const std::string& output);

// Share of the pixels at which two pictures of one size agree (0 for pictures of two sizes).
double ShareOfEqualPixels(const ScreenPicture& a, const ScreenPicture& b);

// What is wrong with `picture` as the plasma of a 32-bit frame covering all of a `width` x
// `height` output that showed `before`: its size, a dither where a 32-bit frame has none, too
// few colours, pixels left as they were. Empty when nothing is.
std::string PlasmaProblems(const ScreenPicture& picture, int width, int height, const ScreenPicture& before);

// Waits for the plasma over all of `output` at width x height (PlasmaProblems against
// `before`): empty once it shows, else the output and the problem seen last.
std::string WaitForPlasma(SwaySession& sway, const std::string& output, int width, int height,
                          const ScreenPicture& before);

// Share of the pixel pairs (x, x+1) starting at columns of parity `odd` that are equal: a
// picture drawn at half size and doubled by the compositor has every pair from an even column
// equal, far more than from an odd one.
double ShareOfEqualNeighbours(const ScreenPicture& picture, bool odd);

// Expects `hack` still running, then ended by Escape: exit code 0 and nothing on its standard
// error (`stderrPath`).
void ExpectEscapeEndsTheRun(SwaySession& sway, Process& hack, const std::string& stderrPath);

// The whole of the process's standard error, as written to `path`.
std::string ReadText(const std::string& path);

// vt-test-inhibitor, by path (set by the build; empty when it was not built).
std::string InhibitorPath();

}  // namespace vt::e2e
