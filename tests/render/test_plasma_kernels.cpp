// The fast kernels against the plain scalar one: the same bytes for every depth, effect and
// awkward size, guard bytes included, and the choice between them.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "render/plasma_kernels.h"
#include "test_plasma_support.h"

namespace vt {
namespace {

using plasma_rows::RowKernel;
using test::Drawing;

constexpr int32_t LQ = SETTINGS_LOW_QUALITY;
constexpr int32_t FR = SETTINGS_FRACTAL;
constexpr int32_t DI = SETTINGS_DOUBLE_IMAGE;

// The kernels to hold against the scalar one: every other one this processor runs, and the
// chosen one (which may decide per frame between ways of storing).
std::vector<const RowKernel*> KernelsUnderTest() {
    std::vector<const RowKernel*> kernels;
    for (const RowKernel* k : plasma_rows::AvailableRowKernels())
        if (k != &plasma_rows::ScalarRowKernel()) kernels.push_back(k);
    kernels.push_back(&plasma_rows::ChosenRowKernel());
    return kernels;
}

// A colour sine outside 0..510 here and there, which every kernel must clamp alike.
void SpoilColourSine(PlasmaState& s) {
    for (int i = 0; i < 1024; i += 37) s.m_nColourSine[i] = (i % 2) ? -5 - i : 600 + i;
    s.m_nColourSine[1023] = INT32_MIN;
    s.m_nColourSine[512] = INT32_MAX;
}

class PlasmaKernels : public test::EngineGlobalsKept {};

// Three calls each (both parities of the low-quality switch), from engines set up alike; a
// spoilt colour sine on top of the default record.
TEST_F(PlasmaKernels, EveryKernelWritesTheBytesOfTheScalarKernel) {
    const SaverSettings extreme{INT32_MAX, INT32_MIN, {0, -5, INT32_MAX}, {INT32_MIN, -1, INT32_MAX}, 0};
    const SaverSettings steep{26, 403, {26, 26, 26}, {101, 101, 101}, 0};
    struct Record {
        SaverSettings settings;
        bool spoilSine;
    };
    const Record records[] = {{DEFAULT_SETTINGS, false}, {steep, false}, {extreme, false},
                              {DEFAULT_SETTINGS, true}};
    const int32_t flagSets[] = {0, LQ, FR, DI, LQ | FR, LQ | DI, FR | DI, LQ | FR | DI};
    const struct { int w, h; } sizes[] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 1}, {1, 7}, {5, 2},
                                          {7, 3}, {8, 8}, {9, 4}, {15, 2}, {16, 5}, {17, 1},
                                          {31, 3}, {33, 6}, {64, 2}, {65, 3}, {127, 2}, {333, 5}};
    for (const RowKernel* kernel : KernelsUnderTest()) {
        for (const int depth : {15, 16, 32}) {
            for (const int32_t flags : flagSets) {
                for (const auto& size : sizes) {
                    for (const Record& record : records) {
                        SCOPED_TRACE(testing::Message()
                                     << kernel->name << " depth " << depth << " flags " << flags << " size "
                                     << size.w << "x" << size.h << " bump " << record.settings.bumpDensity
                                     << (record.spoilSine ? " spoilt sine" : ""));
                        const size_t bytes = size_t(size.w) * size.h * test::RendererBpp(depth);
                        Drawing want(size.w, size.h, depth, bytes), got(size.w, size.h, depth, bytes);
                        const SaverSettings s = test::WithFlags(flags, record.settings);
                        SetSaverRandState(4242);
                        test::SetUpQuietly(*want.engine, want.fb, s);
                        SetSaverRandState(4242);
                        test::SetUpQuietly(*got.engine, got.fb, s);
                        if (record.spoilSine) {
                            test::Tamper(*want.engine, SpoilColourSine);
                            test::Tamper(*got.engine, SpoilColourSine);
                        }
                        want.engine->UseRowKernel(plasma_rows::ScalarRowKernel());
                        got.engine->UseRowKernel(*kernel);
                        g_bFrameParity = false;
                        for (int call = 0; call < 3; ++call) {
                            const bool parity = g_bFrameParity;
                            want.engine->DrawFrame();
                            g_bFrameParity = parity;
                            got.engine->DrawFrame();
                            ASSERT_EQ(std::memcmp(got.pixels.Bits(), want.pixels.Bits(), bytes), 0)
                                << "call " << call;
                            ASSERT_TRUE(got.pixels.GuardsIntact()) << "call " << call;
                        }
                    }
                }
            }
        }
    }
}

// The CI runs the renderer's tests a second time with VT_RENDER_SCALAR=1: then the scalar
// kernel draws every frame; otherwise the last (fastest) kernel this processor runs.
TEST(PlasmaKernelChoice, TheScalarSwitchChoosesTheFallback) {
    const char* v = std::getenv("VT_RENDER_SCALAR");
    const bool forced = v && *v && std::string(v) != "0";
    const auto available = plasma_rows::AvailableRowKernels();
    ASSERT_FALSE(available.empty());
    EXPECT_EQ(available.front(), &plasma_rows::ScalarRowKernel());
    if (forced)
        EXPECT_EQ(&plasma_rows::ChosenRowKernel(), &plasma_rows::ScalarRowKernel());
    else
        EXPECT_STRNE(plasma_rows::ChosenRowKernel().name, "") << "a kernel with a name";
    // A new engine draws with the chosen kernel: the reference frames hold for it.
    EXPECT_EQ(std::string(plasma_rows::ChosenRowKernel().name),
              forced ? std::string("scalar") : std::string(available.back()->name));
}

}  // namespace
}  // namespace vt
