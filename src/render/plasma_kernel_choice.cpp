// Which kernel draws: the fastest one the processor runs, decided once per process, unless
// VT_RENDER_SCALAR asks for the plain scalar fallback (so CI can run the renderer's tests on
// it on any machine, and a suspected fast-path fault can be told from a drawing fault).
#include <cstdlib>
#include <cstring>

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

}  // namespace

std::span<const RowKernel* const> AvailableRowKernels() {
    const Kernels& k = Known();
    return {k.all, k.count};
}

const RowKernel& ChosenRowKernel() { return *Known().chosen; }

}  // namespace vt::plasma_rows
