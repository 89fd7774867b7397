// The render tool's option parser from any command line. The input is the arguments separated
// by NUL bytes (the one byte no argument can hold).
//
// Properties: a refusal is one line in which no control character survives; an accepted set
// keeps the tool's limits, and written out again as arguments, in either spelling
// ("--opt value" or "--opt=value"), it parses to the very same options.
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "render_options.h"

namespace {

using vt::render_tool::RenderOptions;

bool Same(const RenderOptions& a, const RenderOptions& b) {
    // The fields are compared one by one, so a field added to RenderOptions has to be added here
    // and in Written too, or a value lost on the way through the parser goes unnoticed.
    return std::memcmp(&a.settings, &b.settings, sizeof a.settings) == 0 &&
           a.settingsPath == b.settingsPath && a.width == b.width && a.height == b.height &&
           a.depth == b.depth && a.frames == b.frames && a.scriptedClock == b.scriptedClock &&
           a.tick == b.tick && a.spin == b.spin && a.setups == b.setups &&
           a.rawPath == b.rawPath && a.pngPath == b.pngPath && a.bench == b.bench && a.help == b.help &&
           a.webpPath == b.webpPath && a.sequencePath == b.sequencePath && a.every == b.every &&
           a.everyGiven == b.everyGiven && a.fpsThousandths == b.fpsThousandths && a.lossless == b.lossless &&
           a.version == b.version;
}

// The options as a command line that says each of them once.
std::vector<std::string> Written(const RenderOptions& o, bool inlineForm) {
    std::vector<std::string> args;
    auto put = [&](const char* name, const std::string& value) {
        if (inlineForm) {
            args.push_back(std::string(name) + "=" + value);
        } else {
            args.push_back(name);
            args.push_back(value);
        }
    };
    // A settings path is written alone, without the values: the target checks that the settings
    // still equal the defaults whenever a path is given, so nothing is lost.
    if (!o.settingsPath.empty()) {
        put("--settings", o.settingsPath);
    } else {
        const vt::SaverSettings& s = o.settings;
        std::string values;
        // The order is the one --values reads; two fields swapped here would make the reparsed
        // settings differ in Same.
        for (int32_t v : {s.bumpDensity, s.movementSpeed, s.waves[0], s.waves[1], s.waves[2],
                          s.speeds[0], s.speeds[1], s.speeds[2], s.flags}) {
            if (!values.empty()) values += ',';
            values += std::to_string(v);
        }
        put("--values", values);
    }
    put("--size", std::to_string(o.width) + "x" + std::to_string(o.height));
    put("--depth", std::to_string(o.depth));
    put("--frames", std::to_string(o.frames));
    // Without a scripted clock tick and spin are not written, so the round trip then holds only if
    // both still have the values of a fresh RenderOptions.
    if (o.scriptedClock) {
        put("--tick", std::to_string(o.tick));
        put("--spin", std::to_string(o.spin));
    }
    put("--setups", std::to_string(o.setups));
    if (!o.rawPath.empty()) put("--raw", o.rawPath);
    if (!o.pngPath.empty()) put("--png", o.pngPath);
    if (!o.webpPath.empty()) put("--webp", o.webpPath);
    if (!o.sequencePath.empty()) put("--png-sequence", o.sequencePath);
    // Decided by the flag and not by the number: an explicit --every 1 has to come back with
    // everyGiven set, which Same compares.
    if (o.everyGiven) put("--every", std::to_string(o.every));
    if (o.fpsThousandths) {
        char rate[32];
        // The three padded digits keep the thousandths in place: 12005 becomes "12.005", where a
        // plain %u would give "12.5", another rate.
        std::snprintf(rate, sizeof rate, "%u.%03u", o.fpsThousandths / 1000, o.fpsThousandths % 1000);
        put("--fps", rate);
    }
    if (o.lossless) args.push_back("--lossless");
    if (o.bench) args.push_back("--bench");
    if (o.help) args.push_back("--help");
    if (o.version) args.push_back("--version");
    return args;
}

bool HasControlCharacter(const std::string& s) {
    // Without the cast, bytes from 0x80 up are negative where char is signed, and would count as
    // control characters.
    for (const char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args;
    if (size > 0) {
        const std::string_view input(reinterpret_cast<const char*>(data), size);
        size_t start = 0;
        for (size_t nul; (nul = input.find('\0', start)) != std::string_view::npos; start = nul + 1)
            args.emplace_back(input.substr(start, nul - start));
        args.emplace_back(input.substr(start));
    }

    RenderOptions o;
    std::string error;
    const bool ok = vt::render_tool::ParseRenderOptions(args, o, error);
    RenderOptions again;
    std::string againError;
    FUZZ_CHECK(vt::render_tool::ParseRenderOptions(args, again, againError) == ok);
    if (!ok) {
        FUZZ_CHECK(!error.empty() && error == againError);
        FUZZ_CHECK(!HasControlCharacter(error));
        return 0;
    }
    FUZZ_CHECK(Same(o, again));
    FUZZ_CHECK(o.width >= 1 && o.width <= vt::render_tool::MAX_SIDE);
    FUZZ_CHECK(o.height >= 1 && o.height <= vt::render_tool::MAX_SIDE);
    FUZZ_CHECK(o.depth >= 1 && o.depth <= 32);
    FUZZ_CHECK(o.setups >= 1 && o.frames <= INT32_MAX && o.spin <= UINT32_MAX);
    FUZZ_CHECK(o.pngPath.empty() || vt::render_tool::DepthHasPngLayout(o.depth));
    FUZZ_CHECK(o.rawPath.empty() || o.rawPath != o.pngPath);
    FUZZ_CHECK(o.webpPath.empty() || (o.webpPath != o.pngPath && o.webpPath != o.rawPath));
    FUZZ_CHECK((o.webpPath.empty() && o.sequencePath.empty()) || vt::render_tool::KeptFrames(o) >= 1);
    FUZZ_CHECK(o.every >= 1 && (o.everyGiven || o.every == 1));
    FUZZ_CHECK(o.fpsThousandths == 0 || (o.fpsThousandths >= vt::render_tool::MIN_FPS_THOUSANDTHS &&
                                         o.fpsThousandths <= vt::render_tool::MAX_FPS_THOUSANDTHS));
    // A length in seconds keeps at least one frame; a picture with no depth given is drawn
    // at the depth that draws every pixel, anything else at the saver's.
    FUZZ_CHECK(o.secondsThousandths == 0 || vt::render_tool::KeptFrames(o) >= 1);
    const bool picture = !o.pngPath.empty() || !o.webpPath.empty() || !o.sequencePath.empty();
    FUZZ_CHECK(o.depthGiven || o.depth == (picture ? vt::render_tool::PICTURE_DEPTH : 16));
    // A sequence's pattern holds exactly one '%', the number's.
    FUZZ_CHECK(o.sequencePath.empty() || std::count(o.sequencePath.begin(), o.sequencePath.end(), '%') == 1);
    FUZZ_CHECK(o.settingsPath.empty() ||
               std::memcmp(&o.settings, &vt::DEFAULT_SETTINGS, sizeof o.settings) == 0);

    for (const bool inlineForm : {false, true}) {
        RenderOptions reparsed;
        const std::vector<std::string> written = Written(o, inlineForm);
        FUZZ_CHECK(vt::render_tool::ParseRenderOptions(written, reparsed, error));
        FUZZ_CHECK(Same(reparsed, o));
    }
    return 0;
}
