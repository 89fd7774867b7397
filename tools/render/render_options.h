// The command line of velvet-tide-render, parsed into what the tool does. Kept apart from
// main so that the parsing can be tested without running the tool.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/saver_settings.h"

namespace vt::render_tool {

struct RenderOptions {
    SaverSettings settings = DEFAULT_SETTINGS;  // --values, or after --settings is read
    std::string settingsPath;                   // --settings: read by LoadSettings
    int32_t width = 640;
    int32_t height = 480;
    // 16, the saver's own depth, for the raw bytes and the timing; 32 where a picture is
    // asked for (--png, --webp, --png-sequence) and no depth given: at 15 and 16 bits the
    // first and last pixel of every odd row are never drawn, black dots down both sides.
    int32_t depth = 16;
    bool depthGiven = false;
    uint32_t frames = 100;
    // --seconds: the length in thousandths of a second, at the rate the kept frames are
    // played (PlaybackFps); 0 when --frames (or its default) gives it.
    uint32_t secondsThousandths = 0;
    // --tick / --spin: a scripted clock for an exact replay; otherwise the steady clock.
    bool scriptedClock = false;
    uint32_t tick = 0;
    uint64_t spin = 0;
    uint32_t setups = 1;
    std::string rawPath;  // "-" is standard output
    std::string pngPath;  // "-" is standard output
    // The moving outputs: every `every`-th frame drawn (frames every, 2*every, ...).
    std::string webpPath;      // an animated WebP; "-" is standard output
    std::string sequencePath;  // numbered PNGs, the number in printf's %d form
    uint32_t every = 1;
    bool everyGiven = false;  // --raw then writes each kept frame, one after another
    // The WebP's playback rate in thousandths of a frame per second (--fps 12.5 is 12500);
    // 0: the saver's 60 per second divided by `every`.
    uint32_t fpsThousandths = 0;
    bool lossless = false;
    bool bench = false;
    bool help = false;
    bool version = false;
};

constexpr double SAVER_FPS = 60;
constexpr int32_t PICTURE_DEPTH = 32;  // the default depth for pictures made for people
// --seconds: at least a thousandth, at most a little over a day.
constexpr uint32_t MAX_SECONDS_THOUSANDTHS = 100000u * 1000u;
// A WebP frame lasts a whole number of milliseconds, at least 1 and below 2^24.
constexpr uint32_t MIN_FPS_THOUSANDTHS = 100;
constexpr uint32_t MAX_FPS_THOUSANDTHS = 1000 * 1000;
constexpr int32_t MAX_WEBP_SIDE = 16383;

// How many frames the moving outputs get.
inline uint32_t KeptFrames(const RenderOptions& o) { return o.frames / o.every; }
// The playback rate the WebP gets.
inline double PlaybackFps(const RenderOptions& o) {
    return o.fpsThousandths ? o.fpsThousandths / 1000.0 : SAVER_FPS / o.every;
}

constexpr int32_t MAX_SIDE = 16384;

// The version line, ending in a newline.
const char* VersionText();

// The tool's usage text, several lines ending in a newline.
const char* UsageText();

// Parses the arguments after the program name. On a problem returns false with one line that
// names it (no trailing newline) in `error`, and `out` is not to be used.
bool ParseRenderOptions(const std::vector<std::string>& args, RenderOptions& out,
                        std::string& error);

// Reads the --settings file, if one was given, over the defaults the way the saver does; a
// file that cannot be opened or read is an error here, unlike in the saver.
bool LoadSettings(RenderOptions& options, std::string& error);

// Whether a PNG can be made of the buffer: the renderer only draws depths 15, 16 and 32.
bool DepthHasPngLayout(int32_t depth);

}  // namespace vt::render_tool
