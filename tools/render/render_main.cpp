// velvet-tide-render: draws plasma frames without any display, for pictures, exact replays of
// a set-up (scripted clock) and timing the renderer against a memset of the same buffer.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <exception>
#include <string>
#include <vector>

#include "display/frame_buffer.h"
#include "frame_writers.h"
#include "output_file.h"
#include "picture_sequence.h"
#include "render/plasma_bands.h"
#include "render/plasma_engine.h"
#include "render/tick_source.h"
#include "render_options.h"
#include "temp_file_guard.h"
#include "webp_animation.h"

namespace vt::render_tool {
namespace {

constexpr int EXIT_BAD_INPUT = 2;

int Fail(const std::string& problem, int code = EXIT_BAD_INPUT) {
    std::fprintf(stderr, "velvet-tide-render: %s\n", problem.c_str());
    return code;
}

void SetUpEngine(PlasmaEngine& engine, FrameBuffer& fb, const RenderOptions& o) {
    SteadyTickSource steady;
    for (uint32_t i = 0; i < o.setups; ++i) {
        // Every scripted set-up sees the same clock; the generator carries on between them.
        ScriptedTickSource scripted = ScriptedTickSource::ForSetup(o.tick, o.spin);
        TickSource& clock = o.scriptedClock ? static_cast<TickSource&>(scripted) : steady;
        engine.Setup(&fb, &o.settings, clock);
    }
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double TimeFrames(PlasmaEngine& engine, uint32_t frames) {
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t f = 0; f < frames; ++f) engine.DrawFrame();
    return SecondsSince(start);
}

// The floor: the cheapest possible frame writes the same bytes once. A buffer of its own, so
// that the picture drawn survives for the outputs.
double TimeMemset(const RenderOptions& o, uint32_t frames) {
    FrameBuffer floor(o.width, o.height, o.depth, 1);
    const size_t bytes = static_cast<size_t>(floor.m_nPitch) * static_cast<size_t>(o.height);
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t f = 0; f < frames; ++f) {
        std::memset(floor.m_pBits, static_cast<int>(f), bytes);
        // Keep the stores: the compiler may not drop a fill that nobody reads.
        asm volatile("" : : "r"(floor.m_pBits) : "memory");
    }
    return SecondsSince(start);
}

void ReportBench(std::FILE* to, const RenderOptions& o, double drawSeconds, double fillSeconds) {
    const double pixels = double(o.width) * o.height * o.frames;
    auto line = [&](const char* what, double seconds) {
        std::fprintf(to, "%-9s %dx%dx%d flags 0x%02X: %u frames in %.3f s, %.1f frames/s, %.3f ns/pixel\n",
                     what, o.width, o.height, o.depth, unsigned(o.settings.flags) & 0xFFu, o.frames,
                     seconds, seconds > 0 ? o.frames / seconds : 0.0,
                     pixels > 0 ? seconds * 1e9 / pixels : 0.0);
    };
    line("DrawFrame", drawSeconds);
    line("memset", fillSeconds);
    std::fprintf(to, "ratio DrawFrame / memset: %.2f\n", fillSeconds > 0 ? drawSeconds / fillSeconds : 0.0);
    // The frames above were drawn on this many threads (VT_RENDER_THREADS=1: on one, to compare).
    const bool lowQuality = (o.settings.flags & SETTINGS_LOW_QUALITY) != 0;
    std::fprintf(to, "threads: %d\n",
                 int(plasma_rows::FrameSplit(o.width, o.height, o.depth, lowQuality).threads));
}

// Flushes what was written; false with the line to show.
bool Flush(OutputFile& out, std::string& error) {
    errno = 0;
    if (std::fflush(out.Stream()) == 0) return true;
    error = "cannot write " + out.Shown() + ": " + std::strerror(errno ? errno : EIO);
    return false;
}

// After a write into `out` that did (`ok`) or did not (with `reason`) succeed: flushed, or
// false with the line to show.
bool Written(OutputFile& out, bool ok, const std::string& reason, std::string& error) {
    if (ok) return Flush(out, error);
    error = "cannot write " + out.Shown() + ": " + reason;
    return false;
}

bool WriteAnimation(OutputFile& out, WebpAnimation& animation, std::string& error) {
    std::string reason;
    const bool ok = animation.Write(out.Stream(), reason);
    return Written(out, ok, reason, error);
}

// Writes the picture into an opened output and flushes it; false with the line to show.
bool WriteOutput(OutputFile& out, bool png, const FrameBuffer& fb, std::string& error) {
    std::string reason;
    const bool ok = png ? WritePng(out.Stream(), fb, reason) : WriteRaw(out.Stream(), fb, reason);
    return Written(out, ok, reason, error);
}

// The outputs that take whole pictures, by the option that names them.
struct NamedOutput {
    const char* option;
    const std::string& path;
    OutputFile file;
};

// What the moving outputs do with each kept frame; false with the line to show.
bool KeepFrame(const RenderOptions& o, const FrameBuffer& fb, NamedOutput (&outputs)[3],
               WebpAnimation* animation, PictureSequence& sequence, std::string& error) {
    NamedOutput& raw = outputs[0];
    std::string reason;
    if (o.everyGiven && !raw.path.empty() && !WriteRaw(raw.file.Stream(), fb, reason))
        return error = "cannot write " + raw.file.Shown() + ": " + reason, false;
    if (animation && !animation->Add(fb, reason))
        return error = "cannot write " + outputs[2].file.Shown() + ": " + reason, false;
    return o.sequencePath.empty() || sequence.Add(fb, error);
}

int Run(const RenderOptions& o) {
    // Outputs are opened first, so that a bad path fails before any work is done.
    NamedOutput outputs[3] = {{"--raw", o.rawPath, {}}, {"--png", o.pngPath, {}}, {"--webp", o.webpPath, {}}};
    NamedOutput &raw = outputs[0], &png = outputs[1], &webp = outputs[2];
    PictureSequence sequence;
    std::string error;
    for (NamedOutput& out : outputs)
        if (!out.path.empty() && !out.file.Open(out.path, error)) return Fail(error);
    if (!o.sequencePath.empty() && !sequence.Open(o.sequencePath, error)) return Fail(error);
    // However they are spelt, two outputs into one file would leave only the second.
    for (size_t a = 0; a < 3; ++a) {
        for (size_t b = a + 1; b < 3; ++b) {
            if (outputs[a].path.empty() || outputs[b].path.empty() || !outputs[a].file.SameFileAs(outputs[b].file))
                continue;
            return Fail(std::string(outputs[a].option) + " " + outputs[a].file.Shown() + " and " +
                        outputs[b].option + " " + outputs[b].file.Shown() + " name the same file");
        }
    }
    // Nor may a picture of the sequence be one of them; its names are known before any frame.
    // Looked at only where there is another output: a sequence alone may be very long.
    for (const NamedOutput& other : outputs) {
        for (uint32_t number = 1; !other.path.empty() && !o.sequencePath.empty() && number <= KeptFrames(o); ++number) {
            if (other.file.WouldWrite(sequence.NameOf(number)))
                return Fail("--png-sequence " + sequence.Shown() + " and " + other.option + " " +
                            other.file.Shown() + " name the same file");
        }
    }

    FrameBuffer fb(o.width, o.height, o.depth, 1);  // zero-filled
    auto engine = std::make_unique<PlasmaEngine>();
    SetUpEngine(*engine, fb, o);
    std::unique_ptr<WebpAnimation> animation;
    if (!o.webpPath.empty()) animation = std::make_unique<WebpAnimation>(o.width, o.height, PlaybackFps(o), o.lossless);
    double drawSeconds = 0;
    if (o.webpPath.empty() && o.sequencePath.empty() && !o.everyGiven) {
        drawSeconds = TimeFrames(*engine, o.frames);
    } else {
        for (uint32_t f = 1; f <= o.frames; ++f) {
            drawSeconds += TimeFrames(*engine, 1);
            if (f % o.every == 0 && !KeepFrame(o, fb, outputs, animation.get(), sequence, error))
                return Fail(error);
        }
    }

    // Every output is written and flushed before any takes its place, so that a failure of a
    // later one (a full disk, /dev/full) leaves no earlier one behind either.
    if (!raw.path.empty() && !o.everyGiven && !WriteOutput(raw.file, false, fb, error)) return Fail(error);
    if (!png.path.empty() && !WriteOutput(png.file, true, fb, error)) return Fail(error);
    if (animation && !WriteAnimation(webp.file, *animation, error)) return Fail(error);
    if (!raw.path.empty() && o.everyGiven && !Flush(raw.file, error)) return Fail(error);
    for (NamedOutput& out : outputs)
        if (!out.path.empty() && !out.file.Commit(error)) return Fail(error);
    if (!o.sequencePath.empty() && !sequence.Commit(error)) return Fail(error);
    if (o.bench) {
        // Picture data may be on standard output; the report then goes to standard error.
        std::FILE* to = (o.rawPath == "-" || o.pngPath == "-" || o.webpPath == "-") ? stderr : stdout;
        ReportBench(to, o, drawSeconds, TimeMemset(o, o.frames));
    }
    return 0;
}

}  // namespace
}  // namespace vt::render_tool

int main(int argc, char** argv) {
    using namespace vt::render_tool;
    RenderOptions options;
    std::string error;
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (!ParseRenderOptions(args, options, error)) return Fail(error);
    if (options.help || options.version) {
        std::fputs(options.help ? UsageText() : VersionText(), stdout);
        return 0;
    }
    if (!LoadSettings(options, error)) return Fail(error);
    RemoveTempFilesOnQuitSignals();
    // Caught here so that the outputs' destructors run and remove their temporary files.
    try {
        return Run(options);
    } catch (const std::bad_alloc&) {
        return Fail("not enough memory for a " + std::to_string(options.width) + "x" +
                    std::to_string(options.height) + " buffer", 1);
    } catch (const std::exception& e) {
        return Fail(e.what(), 1);
    }
}
