// Which kernel draws: the fastest one the processor runs, decided once per process, unless
// VT_RENDER_SCALAR asks for the plain scalar fallback (so CI can run the renderer's tests on
// it on any machine, and a suspected fast-path fault can be told from a drawing fault); and
// which of its stores, by the size of the frame against the last-level cache.
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#define VT_CPUID 1
#endif

#include "render/plasma_kernels.h"

namespace vt::plasma_rows {

namespace {

struct Kernels {
    const RowKernel* all[2];
    size_t count = 0;
    const RowKernel* chosen = nullptr;
};

bool ScalarForced() {
    const char* v = std::getenv("VT_RENDER_SCALAR");
    return v && *v && std::strcmp(v, "0") != 0;
}

const Kernels& Known() {
    static const Kernels kernels = [] {
        Kernels k;
        k.all[k.count++] = &ScalarRowKernel();
        if (const RowKernel* bmi2 = Bmi2RowKernel()) k.all[k.count++] = bmi2;
        // Later entries are faster wherever they run (measured in bench/render).
        k.chosen = ScalarForced() ? k.all[0] : k.all[k.count - 1];
        return k;
    }();
    return kernels;
}

#ifdef VT_CPUID
// The largest cache of the highest level that a deterministic-cache-parameters leaf lists:
// leaf 4 on Intel, 0x8000001D on AMD, both in the same layout. 0 when the leaf lists none.
size_t CacheBytesFromLeaf(unsigned leaf) {
    size_t best = 0;
    unsigned bestLevel = 0;
    for (unsigned sub = 0; sub < 16; ++sub) {
        unsigned a = 0, b = 0, c = 0, d = 0;
        if (!__get_cpuid_count(leaf, sub, &a, &b, &c, &d) || (a & 0x1F) == 0) break;
        const unsigned level = (a >> 5) & 7;
        const size_t bytes = size_t((b >> 22) + 1) * (((b >> 12) & 0x3FF) + 1) *
                             ((b & 0xFFF) + 1) * (size_t(c) + 1);
        if (level > bestLevel || (level == bestLevel && bytes > best)) {
            bestLevel = level;
            best = bytes;
        }
    }
    return best;
}

size_t ReadLastLevelCache() {
    const unsigned maxBasic = __get_cpuid_max(0, nullptr);
    const unsigned maxExtended = __get_cpuid_max(0x80000000u, nullptr);
    size_t bytes = maxBasic >= 4 ? CacheBytesFromLeaf(4) : 0;
    if (bytes == 0 && maxExtended >= 0x8000001Du) bytes = CacheBytesFromLeaf(0x8000001Du);
    return bytes;
}
#else
size_t ReadLastLevelCache() { return 0; }
#endif

}  // namespace

size_t LastLevelCacheBytes() {
    static const size_t bytes = ReadLastLevelCache();
    return bytes;
}

void DrawPass(const RowKernel& kernel, const RowPass& pass, size_t frameBytes) {
    const size_t cache = LastLevelCacheBytes();
    (cache != 0 && frameBytes > cache ? kernel.drawStreaming : kernel.draw)(pass);
}

std::span<const RowKernel* const> AvailableRowKernels() {
    const Kernels& k = Known();
    return {k.all, k.count};
}

const RowKernel& ChosenRowKernel() { return *Known().chosen; }

}  // namespace vt::plasma_rows
