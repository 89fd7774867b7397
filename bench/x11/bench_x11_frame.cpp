// The whole frame path on X, unpaced: PlasmaEngine::DrawFrame into the memory frame buffer,
// then StretchDIBits (the put, through the buffer's own shared block when its layout is the
// screen's, else converted into the screen image; then XSync), against the render alone and
// against the floor the display itself sets, a bare XShmPutImage + XSync of a ready image of
// the same size. The table at the end holds the client's CPU time per frame (what the saver
// costs the machine; the server's share of a put is not in it) and the frame path's ratio to
// the render alone. Each size runs on a private Xvfb started here; without Xvfb the
// benchmarks are skipped, not failed.
#include <benchmark/benchmark.h>
// After Google Benchmark: Xlib's macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display/frame_buffer.h"
#include "platform/platform.h"
#include "platform/x11/x11_display.h"
#include "render/plasma_engine.h"
#include "render/tick_source.h"
#include "settings/saver_settings.h"
#include "xvfb_server.h"

namespace vt {
namespace {

struct Screen {
    int width;
    int height;
    int depth;
    std::unique_ptr<XvfbServer> server;
    Display* display = nullptr;

    std::string Name() const {
        return std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
    }
    // The frame buffer's depth for this screen, as the run loop picks it: 24 is drawn in 32.
    int BufferDepth() const { return depth == 24 ? 32 : depth; }
};

void Record(benchmark::State& state, const std::string& name) {
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate);
    state.SetLabel(name);
}

// DrawFrame + StretchDIBits, as the run loop does each frame (`put` false: DrawFrame alone;
// `paced`: as the saver really runs, at the display's refresh rate).
void FramePath(benchmark::State& state, Screen* screen, bool put, bool paced = false) {
    X11Display gdi(screen->display);
    PlatformScope platform(gdi);  // so that the frame buffer's block is the server's
    gdi.SetPacing(paced);
    HDC dc = gdi.CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    FrameBuffer buffer(screen->width, screen->height, screen->BufferDepth(), 1);
    auto engine = std::make_unique<PlasmaEngine>();
    SteadyTickSource clock;
    engine->Setup(&buffer, &DEFAULT_SETTINGS, clock);
    for (auto _ : state) {
        engine->DrawFrame();
        if (put &&
            !gdi.StretchDIBits(dc, 0, 0, buffer.m_nWidth, buffer.m_nHeight, 0, 0, buffer.m_nWidth,
                               buffer.m_nHeight, buffer.m_pBits, &buffer.m_bmi, DIB_RGB_COLORS,
                               SRCCOPY)) {
            state.SkipWithError("StretchDIBits failed");
            break;
        }
        benchmark::ClobberMemory();
    }
    Record(state, !put                       ? "no put"
                  : gdi.DirectPuts() > 0     ? "as it is"
                  : gdi.UsesSharedMemory()   ? "converted, MIT-SHM"
                                             : "converted, XPutImage");
    gdi.DeleteDC(dc);
}

// StretchDIBits alone on an unchanging frame from ordinary memory: conversion + put.
void ConvertPut(benchmark::State& state, Screen* screen) {
    X11Display gdi(screen->display);
    gdi.SetPacing(false);
    HDC dc = gdi.CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    FrameBuffer buffer(screen->width, screen->height, screen->BufferDepth(), 1);
    for (auto _ : state)
        gdi.StretchDIBits(dc, 0, 0, buffer.m_nWidth, buffer.m_nHeight, 0, 0, buffer.m_nWidth,
                          buffer.m_nHeight, buffer.m_pBits, &buffer.m_bmi, DIB_RGB_COLORS, SRCCOPY);
    Record(state, "");
    gdi.DeleteDC(dc);
}

// The display's floor: a ready image in the screen's own format, put and waited for.
void BarePut(benchmark::State& state, Screen* screen) {
    Display* d = screen->display;
    const int s = DefaultScreen(d);
    XShmSegmentInfo info{};
    XImage* image = XShmCreateImage(d, DefaultVisual(d, s), DefaultDepth(d, s), ZPixmap, nullptr,
                                    &info, screen->width, screen->height);
    if (!image) {
        state.SkipWithError("no MIT-SHM image");
        return;
    }
    info.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * image->height,
                        IPC_CREAT | 0600);
    info.shmaddr = image->data = static_cast<char*>(shmat(info.shmid, nullptr, 0));
    info.readOnly = False;
    XShmAttach(d, &info);
    XSync(d, False);
    shmctl(info.shmid, IPC_RMID, nullptr);
    // Pixels of its own, so that the server reads memory as real as a frame's.
    std::memset(image->data, 0x5A, static_cast<size_t>(image->bytes_per_line) * image->height);
    const GC gc = DefaultGC(d, s);
    for (auto _ : state) {
        XShmPutImage(d, DefaultRootWindow(d), gc, image, 0, 0, 0, 0, screen->width, screen->height, False);
        XSync(d, False);
    }
    Record(state, "");
    XShmDetach(d, &info);
    XSync(d, False);
    shmdt(info.shmaddr);
    image->data = nullptr;
    XDestroyImage(image);
}

// The console report, and each run's times per frame kept for the table printed after it.
class FrameReporter : public benchmark::ConsoleReporter {
public:
    // Each run's real and CPU time per iteration in milliseconds: the median aggregate where
    // there is one (repetitions), else the fastest run (the least disturbed on a busy machine).
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const double toMs = 1000.0 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const double real = run.GetAdjustedRealTime() * toMs;
            const double cpu = run.GetAdjustedCPUTime() * toMs;
            Times& times = m_times[run.run_name.function_name];
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") times.median = {real, cpu};
            } else if (!times.fastest || cpu < times.fastest->second) {
                times.fastest = std::make_pair(real, cpu);
            }
        }
    }
    // Real and CPU milliseconds per frame of `kind` on `screen`; zeros if it didn't run.
    std::pair<double, double> Ms(const std::string& kind, const std::string& screen) const {
        const auto found = m_times.find(kind + "/" + screen);
        if (found == m_times.end()) return {0, 0};
        const Times& t = found->second;
        if (t.median) return *t.median;
        return t.fastest ? *t.fastest : std::make_pair(0.0, 0.0);
    }

private:
    struct Times {
        std::optional<std::pair<double, double>> median;
        std::optional<std::pair<double, double>> fastest;
    };
    std::map<std::string, Times> m_times;
};

}  // namespace
}  // namespace vt

int main(int argc, char** argv) {
    using vt::Screen;
    std::vector<Screen> screens(4);
    screens[0].width = 640, screens[0].height = 480, screens[0].depth = 16;
    screens[1].width = 1920, screens[1].height = 1080, screens[1].depth = 16;
    screens[2].width = 1920, screens[2].height = 1080, screens[2].depth = 24;
    screens[3].width = 3840, screens[3].height = 2160, screens[3].depth = 24;
    bool any = false;
    for (Screen& screen : screens) {
        screen.server = std::make_unique<vt::XvfbServer>(screen.width, screen.height, screen.depth);
        if (screen.server->Running()) screen.display = XOpenDisplay(screen.server->Name().c_str());
        if (!screen.display) continue;
        any = true;
        const std::string name = screen.Name();
        Screen* p = &screen;
        benchmark::RegisterBenchmark(("FramePath/" + name).c_str(),
                                     [p](benchmark::State& st) { vt::FramePath(st, p, true); })
            ->Unit(benchmark::kMillisecond);
        if (screen.depth == 16)  // the saver's own pace, to show it holds the refresh rate
            benchmark::RegisterBenchmark(("PacedFramePath/" + name).c_str(),
                                         [p](benchmark::State& st) { vt::FramePath(st, p, true, true); })
                ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(120);
        benchmark::RegisterBenchmark(("RenderOnly/" + name).c_str(),
                                     [p](benchmark::State& st) { vt::FramePath(st, p, false); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("ConvertPut/" + name).c_str(),
                                     [p](benchmark::State& st) { vt::ConvertPut(st, p); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BareShmPut/" + name).c_str(),
                                     [p](benchmark::State& st) { vt::BarePut(st, p); })
            ->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    if (!any) {
        std::printf("Xvfb is not available: the X11 frame benchmarks are skipped\n");
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    vt::FrameReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\nclient CPU per frame (ms), and the frame path against the render alone:\n");
    std::printf("%-16s %12s %12s %12s %14s %14s\n", "screen", "frame path", "render only",
                "frame/render", "converted put", "bare put real");
    for (const Screen& screen : screens) {
        if (!screen.display) continue;
        const std::string name = screen.Name();
        const double frame = reporter.Ms("FramePath", name).second;
        const double render = reporter.Ms("RenderOnly", name).second;
        std::printf("%-16s %12.3f %12.3f %12.3f %14.3f %14.3f\n", name.c_str(), frame, render,
                    render > 0 ? frame / render : 0.0, reporter.Ms("ConvertPut", name).second,
                    reporter.Ms("BareShmPut", name).first);
    }
    for (Screen& screen : screens)
        if (screen.display) XCloseDisplay(screen.display);
    return 0;
}
