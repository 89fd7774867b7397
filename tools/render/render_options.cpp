/*
 * Turns the arguments after the program name into a RenderOptions, or into one line that says what
 * is wrong with them. Small parsers for integers, lists, sizes and rates work on plain strings;
 * ApplyOption uses them to store one option and word its error, and ParseRenderOptions walks the
 * arguments and calls it. Once every argument is stored, ParseRenderOptions settles the values
 * that depend on other options, such as the depth and the frame count, and then refuses
 * combinations that clash. The settings file is read in a separate step, LoadSettings, which has
 * to follow a successful parse because it takes its path from the result.
 */
#include "render_options.h"

#include <cmath>
#include <limits>

#include "quoted_text.h"
#include "sequence_pattern.h"
#include "settings/settings_file.h"

namespace vt::render_tool {

namespace {

// A whole decimal number (or 0x-prefixed hexadecimal), optionally signed, nothing around it.
bool ParseInt64(const std::string& text, int64_t& out) {
    // The length cap also bounds leading zeros: a number padded beyond 40 characters is refused
    // even if its value is small.
    if (text.empty() || text.size() > 40) return false;
    const char* s = text.c_str();
    const bool negative = *s == '-';
    if (*s == '+' || *s == '-') ++s;
    int base = 10;
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s += 2;
    }
    // Catches a sign or prefix with no digits after it, such as "-" or "0x", which the loop below
    // would otherwise accept as 0.
    if (*s == '\0') return false;
    uint64_t value = 0;
    for (; *s; ++s) {
        int digit;
        if (*s >= '0' && *s <= '9')
            digit = *s - '0';
        else if (base == 16 && *s >= 'a' && *s <= 'f')
            digit = *s - 'a' + 10;
        else if (base == 16 && *s >= 'A' && *s <= 'F')
            digit = *s - 'A' + 10;
        else
            return false;
        // Tested before multiplying, since unsigned arithmetic would wrap silently and a huge
        // number could come out as a small valid one.
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / base) return false;
        value = value * base + digit;
    }
    // Keeps the magnitude at 2^62 or less, so both the cast to int64_t and the negation are well
    // defined. The callers' own ranges are far narrower.
    if (value > uint64_t{1} << 62) return false;
    out = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
    return true;
}

// `out` may already hold the parsed number when the range test fails, so callers use it only after
// true.
bool ParseInRange(const std::string& text, int64_t lo, int64_t hi, int64_t& out) {
    return ParseInt64(text, out) && out >= lo && out <= hi;
}

// Empty parts are kept: n separators give n + 1 parts, and an empty text gives one empty part. So
// "1,,2" has three parts and the number parser then refuses the middle one, instead of the values
// after it shifting down.
std::vector<std::string> SplitOn(const std::string& text, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(sep, start);
        // When no separator is left, `at` is npos and the count is larger than what remains, so
        // substr takes the rest of the text.
        parts.push_back(text.substr(start, at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

// Nine signed 32-bit numbers in the record's order.
bool ParseValues(const std::string& text, SaverSettings& s) {
    const std::vector<std::string> parts = SplitOn(text, ',');
    if (parts.size() != 9) return false;
    // Collected here first, so that `s` changes only when all nine numbers are good.
    int32_t v[9];
    for (int i = 0; i < 9; ++i) {
        int64_t x;
        // The range is that of signed values even for hexadecimal: 0xFFFFFFFF is refused, and all
        // bits set has to be written as -1.
        if (!ParseInRange(parts[i], INT32_MIN, INT32_MAX, x)) return false;
        v[i] = static_cast<int32_t>(x);
    }
    s = {v[0], v[1], {v[2], v[3], v[4]}, {v[5], v[6], v[7]}, v[8]};
    return true;
}

// Only a lower-case x separates the sides, which also rules out hexadecimal here: "0x280x480"
// splits into three parts and is refused. Width and height are stored only when both are good.
bool ParseSize(const std::string& text, int32_t& w, int32_t& h) {
    const std::vector<std::string> parts = SplitOn(text, 'x');
    int64_t a, b;
    if (parts.size() != 2 || !ParseInRange(parts[0], 1, MAX_SIDE, a) ||
        !ParseInRange(parts[1], 1, MAX_SIDE, b))
        return false;
    w = static_cast<int32_t>(a);
    h = static_cast<int32_t>(b);
    return true;
}

// A rate with at most three decimals ("60", "12.5"), in thousandths, nothing around it.
bool ParseThousandths(const std::string& text, uint32_t lo, uint32_t hi, uint32_t& out) {
    // Works on digits rather than through a double, so the result is exact: "12.5" splits into
    // "12" and "5", the fraction is padded to "500", and "12500" is read as one whole number.
    const size_t dot = text.find('.');
    const std::string whole = text.substr(0, dot);
    const std::string part = dot == std::string::npos ? "" : text.substr(dot + 1);
    // These lengths keep the padding count 3 - part.size() from going below zero and limit the
    // joined text to ten digits, which cannot overflow 64 bits. "5." and ".5" are both refused.
    if (whole.empty() || whole.size() > 7 || part.size() > 3 || (dot != std::string::npos && part.empty()))
        return false;
    uint64_t value = 0;
    for (char c : whole + part + std::string(3 - part.size(), '0')) {
        // Also refuses signs and a second dot, which ends up in the fraction: "1.2.3" gives the
        // part "2.3".
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value < lo || value > hi) return false;
    out = static_cast<uint32_t>(value);
    return true;
}

// "12.5" for 12500 thousandths: no trailing zeros, no dot for a whole number.
std::string FormatThousandths(uint32_t value) {
    std::string text = std::to_string(value / 1000);
    if (uint32_t part = value % 1000; part != 0) {
        // Adding 1000 and dropping the first digit keeps leading zeros: for 12050 the part is 50,
        // "1050" becomes "050", then "05", and the text is "12.05". The trimming loop ends because
        // a part other than 0 has a nonzero digit.
        std::string digits = std::to_string(1000 + part).substr(1);
        while (digits.back() == '0') digits.pop_back();
        text += "." + digits;
    }
    return text;
}

// A rate as a message shows it: to three decimals at most.
std::string FormatRate(double fps) { return FormatThousandths(static_cast<uint32_t>(std::lround(fps * 1000))); }

// The options that take an argument, and what they do with it; false: malformed.
bool ApplyOption(const std::string& name, const std::string& arg, RenderOptions& o,
                 std::string& error, bool& haveValues) {
    // Each branch returns true once its value is stored and otherwise sets `error` and falls
    // through to the final return. An option given twice simply overwrites its earlier value.
    int64_t x;
    if (name == "--values") {
        haveValues = true;
        if (ParseValues(arg, o.settings)) return true;
        error = "--values needs nine comma-separated 32-bit integers "
                "(bump,movement,waves r,g,b,speeds r,g,b,flags), got " + Quoted(arg);
    } else if (name == "--settings") {
        o.settingsPath = arg;
        if (!arg.empty()) return true;
        error = "--settings needs a file name";
    } else if (name == "--size") {
        if (ParseSize(arg, o.width, o.height)) return true;
        error = "--size needs WxH with each side 1.." + std::to_string(MAX_SIDE) + ", got " + Quoted(arg);
    } else if (name == "--depth") {
        // Recorded apart from the value, so that an explicit --depth 16 is not replaced by the
        // picture default later on.
        o.depthGiven = true;
        if (ParseInRange(arg, 1, 32, x)) return o.depth = static_cast<int32_t>(x), true;
        error = "--depth needs a pixel depth 1..32 (drawn: 15, 16, 32), got " + Quoted(arg);
    } else if (name == "--frames") {
        if (ParseInRange(arg, 0, INT32_MAX, x)) return o.frames = static_cast<uint32_t>(x), true;
        error = "--frames needs a whole number of frames 0.." + std::to_string(INT32_MAX) + ", got " + Quoted(arg);
    } else if (name == "--seconds") {
        // The lower bound of 1 leaves 0 free to mean that --seconds was not given.
        if (ParseThousandths(arg, 1, MAX_SECONDS_THOUSANDTHS, o.secondsThousandths)) return true;
        error = "--seconds needs a length 0.001.." + std::to_string(MAX_SECONDS_THOUSANDTHS / 1000) +
                " seconds (at most three decimals), got " + Quoted(arg);
    } else if (name == "--tick") {
        // Either --tick or --spin alone switches to the scripted clock; the one not given stays 0.
        o.scriptedClock = true;
        if (ParseInRange(arg, 0, UINT32_MAX, x)) return o.tick = static_cast<uint32_t>(x), true;
        error = "--tick needs a tick count 0..4294967295, got " + Quoted(arg);
    } else if (name == "--spin") {
        o.scriptedClock = true;
        if (ParseInRange(arg, 0, UINT32_MAX, x)) return o.spin = static_cast<uint64_t>(x), true;
        error = "--spin needs a number of draws 0..4294967295, got " + Quoted(arg);
    } else if (name == "--setups") {
        if (ParseInRange(arg, 1, INT32_MAX, x)) return o.setups = static_cast<uint32_t>(x), true;
        error = "--setups needs a number of set-ups 1.." + std::to_string(INT32_MAX) + ", got " + Quoted(arg);
    } else if (name == "--raw" || name == "--png" || name == "--webp") {
        (name == "--raw" ? o.rawPath : name == "--png" ? o.pngPath : o.webpPath) = arg;
        if (!arg.empty()) return true;
        error = name + " needs a file name or -";
    } else if (name == "--png-sequence") {
        o.sequencePath = arg;
        // Parsed here only to report a bad pattern early. The options keep the text, and
        // PictureSequence::Open reads it again.
        SequencePattern pattern;
        return ParseSequencePattern(arg, pattern, error);
    } else if (name == "--every") {
        o.everyGiven = true;
        // Must be at least 1, because KeptFrames and PlaybackFps divide by it.
        if (ParseInRange(arg, 1, INT32_MAX, x)) return o.every = static_cast<uint32_t>(x), true;
        error = "--every needs a whole number of frames 1.." + std::to_string(INT32_MAX) + ", got " + Quoted(arg);
    } else if (name == "--fps") {
        if (ParseThousandths(arg, MIN_FPS_THOUSANDTHS, MAX_FPS_THOUSANDTHS, o.fpsThousandths)) return true;
        error = "--fps needs a rate 0.1..1000 frames per second (at most three decimals), got " + Quoted(arg);
    }
    return false;
}

// These names must match the branches of ApplyOption: one listed only here would fail with an
// empty message, and one missing here would be reported as unknown.
bool TakesArgument(const std::string& name) {
    for (const char* n : {"--values", "--settings", "--size", "--depth", "--frames", "--seconds", "--tick",
                          "--spin", "--setups", "--raw", "--png", "--webp", "--png-sequence",
                          "--every", "--fps"})
        if (name == n) return true;
    return false;
}

}  // namespace

// The default size and frame count are typed out in the text, so a change to them in RenderOptions
// has to be repeated here.
const char* UsageText() {
    return "usage: velvet-tide-render [--values b,m,wr,wg,wb,sr,sg,sb,flags | --settings FILE]\n"
           "                          [--size WxH] [--depth D] [--frames N | --seconds SEC]\n"
           "                          [--tick T] [--spin K] [--setups S] [--raw FILE|-]\n"
           "                          [--png FILE|-] [--bench] [--webp FILE|-]\n"
           "                          [--png-sequence PATTERN] [--every K] [--fps F]\n"
           "                          [--lossless] [--help] [--version]\n"
           "Draws N plasma frames (default 100) of a WxH buffer (default 640x480) at depth D\n"
           "from the record (default 1,87,9,1,1,26,19,14,32). Depths 15, 16 and 32 are drawn,\n"
           "others stay blank; the default is 32 for the pictures (--png, --webp,\n"
           "--png-sequence), where every pixel is drawn, and 16, the saver's, otherwise.\n"
           "--seconds draws as many frames as SEC seconds last at the rate the kept frames are\n"
           "played (F, or 60/K). --tick/--spin replace the clock of the set-up:\n"
           "T is its tick count, K the draws its wait for the next tick discards. --setups runs\n"
           "the set-up S times and draws with the last. --raw writes the buffer's bytes as in\n"
           "memory, --png an 8-bit RGB picture (depths 15, 16, 32 only). --bench times the\n"
           "frames against a memset of the same buffer.\n"
           "The moving outputs take every K-th frame drawn (default every one): --webp an\n"
           "animated WebP played at F frames per second (default 60/K, the saver's rate),\n"
           "lossy unless --lossless; --png-sequence one PNG per frame, numbered from 1 as\n"
           "printf's %d would write it (frame-%04d.png). With --every, --raw writes each\n"
           "kept frame one after another instead of the last one only.\n";
}

// The newline is part of the text because main prints it with fputs, which adds none.
const char* VersionText() { return "velvet-tide-render (Velvet Tide) 2.33\n";
}

bool ParseRenderOptions(const std::vector<std::string>& args, RenderOptions& out,
                        std::string& error) {
    // Starts from the defaults, so nothing from an earlier parse into the same object survives.
    out = RenderOptions{};
    // The stored values cannot tell a given option from a default: --frames 100 looks the same as
    // no --frames at all.
    bool haveValues = false, haveFrames = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i], arg;
        const size_t eq = name.find('=');
        // The split is at the first '=', so --raw=a=b.raw names the file "a=b.raw". Only names
        // that start with "--" are split; "-h=1" is looked up whole and reported as unknown.
        const bool inlineArg = name.rfind("--", 0) == 0 && eq != std::string::npos;
        if (inlineArg) {
            arg = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        if (name == "--bench" || name == "--help" || name == "-h" || name == "--lossless" ||
            name == "--version") {
            if (inlineArg) return error = name + " takes no argument", false;
            (name == "--bench" ? out.bench : name == "--lossless" ? out.lossless
             : name == "--version" ? out.version : out.help) = true;
            continue;
        }
        if (!TakesArgument(name)) return error = "unknown option " + Quoted(args[i]), false;
        if (!inlineArg) {
            if (i + 1 >= args.size()) return error = name + " needs an argument", false;
            // The next argument is taken whatever it looks like: "--raw --png" writes to a file
            // called "--png".
            arg = args[++i];
        }
        // Parsing stops at the first bad option, even after --help or --version, since main looks
        // at those only once the whole parse has succeeded.
        if (!ApplyOption(name, arg, out, error, haveValues)) return false;
        haveFrames = haveFrames || name == "--frames";
    }
    if (haveValues && !out.settingsPath.empty())
        return error = "--values and --settings both give the record: use one", false;
    // The picture outputs take only the depths the renderer draws in, and unless told
    // otherwise the one that draws every pixel.
    const struct { const char* name; const std::string& path; } pictures[] = {
        {"--png", out.pngPath}, {"--png-sequence", out.sequencePath}, {"--webp", out.webpPath}};
    // A separate pass before the depth check below, so that check sees the final depth. All
    // outputs share one buffer, so --raw beside --png gets depth 32 as well.
    for (const auto& picture : pictures)
        if (!picture.path.empty() && !out.depthGiven) out.depth = PICTURE_DEPTH;
    for (const auto& picture : pictures) {
        if (!picture.path.empty() && !DepthHasPngLayout(out.depth))
            return error = std::string(picture.name) + " needs depth 15, 16 or 32 (nothing is drawn at depth " +
                           std::to_string(out.depth) + ")", false;
    }
    // Done after the loop because --every and --fps may follow --seconds on the command line, and
    // before the checks below that use the frame count.
    if (out.secondsThousandths != 0) {
        if (haveFrames) return error = "--frames and --seconds both give the length: use one", false;
        // The frames kept at the rate they are played, each one `every` frames drawn after
        // the one before.
        const double seconds = out.secondsThousandths / 1000.0;
        // With --seconds 2.5 --every 2 and no --fps, the rate is 30, so 75 frames are kept and 150
        // drawn. Rounding is to the nearest: at 60 per second, 0.01 s gives 0.6 and so one frame,
        // while 0.008 s gives 0.48 and is refused.
        const double kept = std::round(seconds * PlaybackFps(out));
        if (kept < 1)
            return error = "--seconds " + FormatThousandths(out.secondsThousandths) + " is less than one frame at " +
                           FormatRate(PlaybackFps(out)) + " frames per second", false;
        // The product is computed as a double, so it cannot wrap before it is compared; the 32-bit
        // multiplication below relies on this check.
        if (kept * out.every > INT32_MAX)
            return error = "--seconds " + FormatThousandths(out.secondsThousandths) + " needs more than " +
                           std::to_string(INT32_MAX) + " frames", false;
        out.frames = static_cast<uint32_t>(kept) * out.every;
    }
    const bool moving = !out.webpPath.empty() || !out.sequencePath.empty();
    // One pixel tighter than --size itself, which accepts a side of 16384.
    if (!out.webpPath.empty() && (out.width > MAX_WEBP_SIDE || out.height > MAX_WEBP_SIDE))
        return error = "--webp needs each side at most " + std::to_string(MAX_WEBP_SIDE) + " pixels", false;
    // The division drops the remainder, so --frames 5 --every 10 keeps nothing. --raw is not
    // counted as moving and may end up with no frames.
    if (moving && KeptFrames(out) == 0)
        return error = "--frames " + std::to_string(out.frames) + " with --every " +
                       std::to_string(out.every) + " keeps no frame for the moving outputs", false;
    if (out.everyGiven && !moving && out.rawPath.empty())
        return error = "--every is for --webp, --png-sequence or --raw", false;
    // A sequence alone does not take --fps either, so its --seconds is always reckoned at 60
    // divided by --every.
    if ((out.fpsThousandths || out.lossless) && out.webpPath.empty())
        return error = std::string(out.lossless ? "--lossless" : "--fps") + " is for --webp", false;
    // Paths spelt alike name one file; other spellings of one file are caught once opened.
    const struct { const char* name; const std::string& path; } outputs[] = {
        {"--raw", out.rawPath}, {"--png", out.pngPath}, {"--webp", out.webpPath}};
    for (size_t a = 0; a < 3; ++a) {
        for (size_t b = a + 1; b < 3; ++b) {
            // An empty second path needs no test of its own, as it differs from a first path that
            // is not empty.
            if (outputs[a].path.empty() || outputs[a].path != outputs[b].path) continue;
            if (outputs[a].path == "-")
                return error = std::string(outputs[a].name) + " and " + outputs[b].name +
                               " cannot both go to standard output", false;
            return error = std::string(outputs[a].name) + " and " + outputs[b].name +
                           " name the same file " + Quoted(outputs[a].path), false;
        }
    }
    return true;
}

// ParseRenderOptions refuses --values together with --settings, so the settings still hold the
// defaults when the file is read.
bool LoadSettings(RenderOptions& options, std::string& error) {
    if (options.settingsPath.empty()) return true;
    std::string reason;
    if (TryReadSettingsFile(options.settingsPath, options.settings, &reason)) return true;
    error = "cannot read settings file " + Quoted(options.settingsPath) + ": " + reason;
    return false;
}

// Narrower than the 1..32 that --depth accepts, and applied only when a picture output is asked
// for: --raw alone passes at depth 24.
bool DepthHasPngLayout(int32_t depth) { return depth == 15 || depth == 16 || depth == 32; }

}  // namespace vt::render_tool
