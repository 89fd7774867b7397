// The whole frame path on X, unpaced: PlasmaEngine::DrawFrame into the memory frame buffer,
// then StretchDIBits (convert to the visual + MIT-SHM put + XSync), against the floor the
// display itself sets, a bare XShmPutImage + XSync of a ready image of the same size. Each size
// runs on a private Xvfb started here; without Xvfb the benchmarks are skipped, not failed.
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
#include <string>
#include <vector>

#include "display/frame_buffer.h"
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
    Record(state, gdi.UsesSharedMemory() ? "MIT-SHM" : "XPutImage");
    gdi.DeleteDC(dc);
}

// StretchDIBits alone on an unchanging frame: conversion + put.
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

// The console report, and each run's frames per second kept for the ratios printed after it.
class FpsReporter : public benchmark::ConsoleReporter {
public:
    // Each run's "fps" counter (already a rate here): the mean aggregate where there is one
    // (repetitions), else the mean over the runs.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto fps = run.counters.find("fps");
            if (run.error_occurred || fps == run.counters.end()) continue;
            Total& total = m_totals[run.run_name.function_name];
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "mean") total.mean = fps->second.value;
            } else {
                total.sum += fps->second.value;
                ++total.runs;
            }
        }
    }
    // Frames per second of `kind` on `screen`, 0 if it didn't run.
    double Fps(const std::string& kind, const std::string& screen) const {
        const auto found = m_totals.find(kind + "/" + screen);
        if (found == m_totals.end()) return 0;
        const Total& t = found->second;
        return t.mean > 0 ? t.mean : t.runs > 0 ? t.sum / t.runs : 0;
    }

private:
    struct Total {
        double mean = 0;
        double sum = 0;
        int runs = 0;
    };
    std::map<std::string, Total> m_totals;
};

}  // namespace
}  // namespace vt

int main(int argc, char** argv) {
    using vt::Screen;
    std::vector<Screen> screens(2);
    screens[0].width = 640, screens[0].height = 480, screens[0].depth = 16;
    screens[1].width = 1920, screens[1].height = 1080, screens[1].depth = 24;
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
            ->Unit(benchmark::kMillisecond)->UseRealTime();
        if (screen.depth == 16)  // the saver's own pace, to show it holds the refresh rate
            benchmark::RegisterBenchmark(("PacedFramePath/" + name).c_str(),
                                         [p](benchmark::State& st) { vt::FramePath(st, p, true, true); })
                ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(120);
        benchmark::RegisterBenchmark(("RenderOnly/" + name).c_str(),
                                     [p](benchmark::State& st) { vt::FramePath(st, p, false); })
            ->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("ConvertPut/" + name).c_str(),
                                     [p](benchmark::State& st) { vt::ConvertPut(st, p); })
            ->Unit(benchmark::kMillisecond)->UseRealTime();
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
    vt::FpsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\n%-16s %14s %14s %14s %12s\n", "screen", "frame fps", "render fps",
                "bare put fps", "frame/bare");
    for (const Screen& screen : screens) {
        if (!screen.display) continue;
        const std::string name = screen.Name();
        const double frame = reporter.Fps("FramePath", name), bare = reporter.Fps("BareShmPut", name);
        std::printf("%-16s %14.1f %14.1f %14.1f %12.3f\n", name.c_str(), frame,
                    reporter.Fps("RenderOnly", name), bare, bare > 0 ? frame / bare : 0.0);
    }
    for (Screen& screen : screens)
        if (screen.display) XCloseDisplay(screen.display);
    return 0;
}
