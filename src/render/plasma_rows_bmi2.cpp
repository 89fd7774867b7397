// The BMI2 kernel: the scalar row writers with fewer instructions per point, which is what
// bounds them: three look-ups and a store per point keep the load/store units and the decoder
// busy, and nothing vectorises the look-ups. Measured against the scalar kernel at 1920x1080x32
// on a Zen 3 EPYC (this kernel: about 1.25x): AVX2 index arithmetic with scalar look-ups 1.13x,
// with vector stores 1.15x; AVX2 gathers 0.5x; colour-sine windows looked up in registers
// (vpermd) 0.7x; two interleaved running sums per row 1.06x. Streaming stores (movnti, or
// AVX2 vmovntdq) gained nothing even at 3840x2160x32, a frame larger than the last-level
// cache: the frame is written at about 7 GB/s, far below what the memory takes, so the line
// reads they save cost nothing. Three changes, each exact:
//   - each index is one BMI2 shrx (a shift that keeps its source) instead of a copy and a shift;
//   - the colour sine of U is stored as a pointer to the pixel-table entry it starts, and that
//     of V as a byte offset, so a point's pixel is one load from their sum with no add;
//   - the running sums stay one chain per row: left alone, the compiler gives every unrolled
//     pixel its own induction variable and spills them.
#include "render/plasma_kernels.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "render/plasma_walk.h"
#include "settings/saver_settings.h"

// Everything up to the processor check is built for BMI2, lambdas included; only the check
// itself is built for every x86-64. Clang takes no `#pragma GCC target` (it passes over it in
// silence), so it gets the attribute on every function instead.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("bmi2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("bmi2")
#endif

namespace vt::plasma_rows {

namespace {

// A running sum's step. The empty asm keeps each sum one chain in a register: see the top of
// the file.
inline void Advance(uint32_t& sum, uint32_t step) {
    sum += step;
    asm("" : "+r"(sum));
}

// The index shift as a register operand, not a constant to fold, so that it becomes shrx.
inline uint32_t IndexShift() {
    uint32_t shift = 22;
    asm("" : "+r"(shift));
    return shift;
}

// The per-pass tables: for sine index i, `sineAt[i]` points at pixel-table entry sine[i] and
// `sine4[i]` is 4 x sine[i], so the pixel of a point is the word at sineAt[iu] + sine4[iv].
struct PointTables {
    const uint8_t* sineAt[1024];
    uint32_t sine4[1024];

    uint32_t Pixel(uint32_t iu, uint32_t iv) const {
        uint32_t p;
        std::memcpy(&p, sineAt[iu] + sine4[iv], 4);
        return p;
    }
    // The sine index of the point, as the scalar kernel computes it.
    uint32_t Sine(uint32_t iu, uint32_t iv) const { return (sine4[iu] + sine4[iv]) >> 2; }

    void Fill(const PlasmaTables& t, const uint32_t* pixels) {
        for (int i = 0; i < 1024; ++i) {
            const uint16_t s = ClampedSine(t.m_nColourSine[i]);
            sineAt[i] = reinterpret_cast<const uint8_t*>(pixels + s);
            sine4[i] = 4u * s;
        }
    }
};

// Calls write(i) for i = 0 .. count-1, eight at a time while it can.
template <class Write>
inline __attribute__((always_inline)) void Items(int32_t count, Write write) {
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
#pragma GCC unroll 8
        for (int32_t j = 0; j < 8; ++j) write(i + j);
    }
    for (; i < count; ++i) write(i);
}

// Each writer walks its row's U and V in u and v, `du` and `dv` per point.
#define VT_WALK(times)                                                        \
    uint32_t u = k.u, v = k.v;                                               \
    const uint32_t du = k.du * (times), dv = k.dv * (times), sh = IndexShift()

void Row32(uint8_t* row, int32_t w, Walk k, const PointTables& pt) {
    VT_WALK(1);
    Items(w, [&](int32_t x) {
        Store32(row + 4 * size_t(x), pt.Pixel(u >> sh, v >> sh));
        Advance(u, du);
        Advance(v, dv);
    });
}

void Row32Fractal(uint8_t* row, int32_t w, Walk k, const PointTables& pt, const uint32_t* table) {
    VT_WALK(1);
    Items(w, [&](int32_t x) {
        const uint32_t iu = u >> sh, iv = v >> sh;
        Store32(row + 4 * size_t(x), pt.Pixel(iu, iv) + table[iu ^ iv]);
        Advance(u, du);
        Advance(v, dv);
    });
}

// `pt` points into the pair table: one point per pair of equal pixels.
void Row16(uint8_t* row, int32_t count, Walk k, const PointTables& pt) {
    VT_WALK(2);
    Items(count, [&](int32_t i) {
        Store32(row + 4 * size_t(i), pt.Pixel(u >> sh, v >> sh));
        Advance(u, du);
        Advance(v, dv);
    });
}

// `pt` points into the half of the pair the sine colour takes (low on even rows, high on odd
// rows) and `pattern` is the other half, so a pair is one load and one OR.
template <bool OddRow>
void Row16Fractal(uint8_t* row, int32_t w, Walk k, const PointTables& pt,
                  const uint32_t* pattern, const uint32_t* low) {
    if (!OddRow) k.Step();
    VT_WALK(2);
    const int32_t count = w / 2;
    Items(count, [&](int32_t i) {
        const uint32_t iu = u >> sh, iv = v >> sh;
        Store32(row + 4 * size_t(i), pt.Pixel(iu, iv) | pattern[iu ^ iv]);
        Advance(u, du);
        Advance(v, dv);
    });
    const uint32_t iu = u >> sh, iv = v >> sh;
    if (w & 1) Store16(row + 4 * size_t(count), low[OddRow ? iu ^ iv : pt.Sine(iu, iv)]);
}

#undef VT_WALK

void DrawBmi2(const RowPass& pass) {
    const PlasmaTables& t = *pass.tables;
    const int32_t w = pass.width;
    const bool fractal = (t.m_nFlags & SETTINGS_FRACTAL) != 0;
    const bool oddRows = (pass.first & 1) != 0;
    if (t.m_nDepth != 15 && t.m_nDepth != 16 && t.m_nDepth != 32) return;
    PointTables pt;

    if (t.m_nDepth == 32) {
        const uint32_t* table = t.m_dwTable32;
        pt.Fill(t, table);
        if (fractal)
            EveryOtherRow(pass, 4, [&](uint8_t* row, Walk k) {
                Row32Fractal(row, w, k, pt, table);
            });
        else
            EveryOtherRow(pass, 4, [&](uint8_t* row, Walk k) { Row32(row, w, k, pt); });
        return;
    }

    const uint16_t* table = oddRows ? t.m_wOddTable : t.m_wEvenTable;
    if (fractal) {
        uint32_t low[1024], high[1024];
        for (int i = 0; i < 1024; ++i) {
            low[i] = table[i];
            high[i] = uint32_t{table[i]} << 16;
        }
        if (oddRows) {
            pt.Fill(t, high);
            EveryOtherRow(pass, 2, [&](uint8_t* row, Walk k) {
                Row16Fractal<true>(row, w, k, pt, low, low);
            });
        } else {
            pt.Fill(t, low);
            EveryOtherRow(pass, 2, [&](uint8_t* row, Walk k) {
                Row16Fractal<false>(row, w, k, pt, high, low);
            });
        }
    } else {
        uint32_t pairs[1024];
        for (int i = 0; i < 1024; ++i) pairs[i] = table[i] | uint32_t{table[i]} << 16;
        pt.Fill(t, pairs);
        const size_t start = PairsStart(pass.first);
        const int32_t count = PairCount(pass.first, w);
        EveryOtherRow(pass, 2, [&](uint8_t* row, Walk k) { Row16(row + start, count, k, pt); });
    }
}

constexpr RowKernel BMI2{"bmi2", DrawBmi2};

}  // namespace
}  // namespace vt::plasma_rows

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace vt::plasma_rows {

const RowKernel* Bmi2RowKernel() { return __builtin_cpu_supports("bmi2") ? &BMI2 : nullptr; }

}  // namespace vt::plasma_rows

#else

namespace vt::plasma_rows {
const RowKernel* Bmi2RowKernel() { return nullptr; }
}  // namespace vt::plasma_rows

#endif
