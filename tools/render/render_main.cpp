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
#include "render/plasma_bands.h"
#include "render/plasma_engine.h"
#include "render/tick_source.h"
#include "render_options.h"
#include "temp_file_guard.h"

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

// Writes the picture into an opened output and flushes it; false with the line to show.
bool WriteOutput(OutputFile& out, bool png, const FrameBuffer& fb, std::string& error) {
    std::string reason;
    const bool ok = png ? WritePng(out.Stream(), fb, reason) : WriteRaw(out.Stream(), fb, reason);
    errno = 0;
    if (ok && std::fflush(out.Stream()) == 0) return true;
    if (ok) reason = std::strerror(errno ? errno : EIO);
    error = "cannot write " + out.Shown() + ": " + reason;
    return false;
}

int Run(const RenderOptions& o) {
    // Outputs are opened first, so that a bad path fails before any work is done.
    OutputFile raw, png;
    std::string error;
    if (!o.rawPath.empty() && !raw.Open(o.rawPath, error)) return Fail(error);
    if (!o.pngPath.empty() && !png.Open(o.pngPath, error)) return Fail(error);
    // However they are spelt, two outputs into one file would leave only the second.
    if (!o.rawPath.empty() && !o.pngPath.empty() && raw.SameFileAs(png))
        return Fail("--raw " + raw.Shown() + " and --png " + png.Shown() + " name the same file");

    FrameBuffer fb(o.width, o.height, o.depth, 1);  // zero-filled
    auto engine = std::make_unique<PlasmaEngine>();
    SetUpEngine(*engine, fb, o);
    const double drawSeconds = TimeFrames(*engine, o.frames);

    // Both outputs are written and flushed before either takes its place, so that a failure
    // of the second (a full disk, /dev/full) leaves no first one behind either.
    if (!o.rawPath.empty() && !WriteOutput(raw, false, fb, error)) return Fail(error);
    if (!o.pngPath.empty() && !WriteOutput(png, true, fb, error)) return Fail(error);
    if (!o.rawPath.empty() && !raw.Commit(error)) return Fail(error);
    if (!o.pngPath.empty() && !png.Commit(error)) return Fail(error);
    if (o.bench) {
        // Picture data may be on standard output; the report then goes to standard error.
        std::FILE* to = (o.rawPath == "-" || o.pngPath == "-") ? stderr : stdout;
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
    if (options.help) {
        std::fputs(UsageText(), stdout);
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
