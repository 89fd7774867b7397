// Helpers for the renderer's tests: a reference generator that can be stepped backwards, a
// heap-held engine set up on a scripted clock, buffers with guard bytes, an engine drawing into
// its own guarded buffer, a fixture that keeps the engine's process-wide state, and a slow reference
// frame written straight from the drawing rules (products instead of running sums, 64-bit
// arithmetic wrapped at the end), to compare DrawFrame against pixel for pixel.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "display/frame_buffer.h"
#include "render/plasma_engine.h"
#include "render/tick_source.h"
#include "settings/saver_settings.h"

namespace vt::test {

constexpr uint32_t LCG_MUL = 214013u;
constexpr uint32_t LCG_ADD = 2531011u;

inline uint32_t NextState(uint32_t s) { return s * LCG_MUL + LCG_ADD; }
inline int32_t DrawOf(uint32_t state) { return static_cast<int32_t>((state >> 16) & 0x7FFF); }

inline uint32_t Advance(uint32_t s, uint64_t draws) {
    for (uint64_t i = 0; i < draws; ++i) s = NextState(s);
    return s;
}

// The inverse of the multiplier modulo 2^32 (Newton's iteration; the multiplier is odd).
inline uint32_t InverseMul() {
    uint32_t x = LCG_MUL;
    for (int i = 0; i < 5; ++i) x *= 2u - LCG_MUL * x;
    return x;
}

// The state from which `draws` draws lead to `target`.
inline uint32_t StateBefore(uint32_t target, uint64_t draws) {
    const uint32_t inv = InverseMul();
    for (uint64_t i = 0; i < draws; ++i) target = (target - LCG_ADD) * inv;
    return target;
}

// A state whose draw is `value`.
inline uint32_t StateDrawing(int32_t value) { return static_cast<uint32_t>(value) << 16; }

// Draws Setup makes after the clock steps: three per wave, two per channel.
constexpr uint64_t SETUP_DRAWS = 32 * 3 + 3 * 2;

// The engine is large (about 90 KB of tables): keep it and copies of its state off the stack.
inline std::unique_ptr<PlasmaEngine> NewEngine() { return std::make_unique<PlasmaEngine>(); }
inline std::unique_ptr<PlasmaState> Snapshot(const PlasmaEngine& e) {
    return std::make_unique<PlasmaState>(e.State());
}

// Gives the engine phases, speeds or a colour sine of the test's own: `change` edits a copy of
// the state, which the engine then continues from.
template <class Change>
void Tamper(PlasmaEngine& e, Change change) {
    const std::unique_ptr<PlasmaState> s = Snapshot(e);
    change(*s);
    e.LoadState(*s);
}

// Sets up with no clock draws at all (tick 0, no spin).
inline void SetUpQuietly(PlasmaEngine& e, FrameBuffer& fb, const SaverSettings& s) {
    ScriptedTickSource clock = ScriptedTickSource::ForSetup(0, 0);
    e.Setup(&fb, &s, clock);
}

inline SaverSettings WithFlags(int32_t flags, SaverSettings s = DEFAULT_SETTINGS) {
    s.flags = flags;
    return s;
}

// Pixels of a buffer's rows as the renderer lays them out (rows back to back, w x bpp bytes).
inline int RendererBpp(int depth) { return depth == 32 ? 4 : 2; }

inline uint32_t PixelAt(const uint8_t* bits, int w, int depth, int x, int y) {
    const size_t bpp = static_cast<size_t>(RendererBpp(depth));
    const uint8_t* p = bits + (static_cast<size_t>(y) * w + x) * bpp;
    uint32_t v = 0;
    std::memcpy(&v, p, bpp);  // little-endian host
    return v;
}

// Bytes with a recognisable pattern that no 32-bit table pixel can have (top byte non-zero).
constexpr uint8_t SENTINEL = 0xAB;

// A pixel area with guard bytes before and after, put in place of a FrameBuffer's block.
class GuardedPixels {
public:
    static constexpr size_t GUARD = 64;

    GuardedPixels(FrameBuffer& fb, size_t bytes)
        : m_fb(fb), m_pOld(fb.m_pBits), m_bytes(bytes), m_store(bytes + 2 * GUARD, SENTINEL) {
        m_fb.m_pBits = m_store.data() + GUARD;
    }
    ~GuardedPixels() { m_fb.m_pBits = m_pOld; }

    bool GuardsIntact() const {
        for (size_t i = 0; i < GUARD; ++i)
            if (m_store[i] != SENTINEL || m_store[GUARD + m_bytes + i] != SENTINEL) return false;
        return true;
    }
    uint8_t* Bits() { return m_store.data() + GUARD; }

private:
    FrameBuffer& m_fb;
    uint8_t* m_pOld;
    size_t m_bytes;
    std::vector<uint8_t> m_store;
};

// One engine drawing into its own guarded buffer (w x h at `depth`, `bytes` of pixels).
struct Drawing {
    FrameBuffer fb;
    GuardedPixels pixels;
    std::unique_ptr<PlasmaEngine> engine = NewEngine();

    Drawing(int w, int h, int depth, size_t bytes) : fb(w, h, depth, 1), pixels(fb, bytes) {}
};

// The frame parity and the random generator are process-wide: a test that draws puts them
// back as it found them.
class EngineGlobalsKept : public ::testing::Test {
protected:
    void SetUp() override {
        m_bSavedParity = g_bFrameParity;
        m_nSavedRand = SaverRandState();
    }
    void TearDown() override {
        g_bFrameParity = m_bSavedParity;
        SetSaverRandState(m_nSavedRand);
    }

private:
    bool m_bSavedParity = false;
    uint32_t m_nSavedRand = 0;
};

// ---- The reference frame --------------------------------------------------------------------

inline int32_t Wrap(int64_t x) { return static_cast<int32_t>(static_cast<uint32_t>(x)); }
inline int64_t Mod(int64_t x, int64_t m) { return ((x % m) + m) % m; }

inline int32_t Clamp255(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

struct ReferenceTables {
    uint16_t even[1024];
    uint16_t odd[1024];
    uint32_t t32[1024];
};

// Entry k takes each channel's colour-sine value at phase + k x waves.
inline void ReferenceColourTables(const PlasmaState& e, ReferenceTables& t) {
    const bool fractal = (e.m_nFlags & SETTINGS_FRACTAL) != 0;
    for (int64_t k = 0; k < 1024; ++k) {
        int32_t c[3];
        for (int ch = 0; ch < 3; ++ch)
            c[ch] = e.m_nColourSine[Mod(e.m_nChannelPhase[ch] + k * e.m_nChannelWaves[ch], 1024)] / 2;
        const int32_t r = c[0], g = c[1], b = c[2];
        auto pack16 = [](int32_t r5, int32_t g6, int32_t b5) {
            return static_cast<uint16_t>((r5 / 8) * 2048 + (g6 / 4) * 32 + b5 / 8);
        };
        auto pack15 = [](int32_t r5, int32_t g5, int32_t b5) {
            return static_cast<uint16_t>((r5 / 8) * 1024 + (g5 / 8) * 32 + b5 / 8);
        };
        if (e.m_nDepth == 16) {
            t.even[k] = pack16(Clamp255(r + 4), g, b);
            t.odd[k] = pack16(r, Clamp255(g + 2), Clamp255(b + 4));
        } else if (e.m_nDepth == 15) {
            t.even[k] = pack15(Clamp255(r + 4), g, Clamp255(b + 4));
            t.odd[k] = pack15(r, Clamp255(g + 4), b);
        } else if (e.m_nDepth == 32) {
            const int32_t d = fractal ? 2 : 1;
            t.t32[k] = static_cast<uint32_t>((r / d) * 65536 + (g / d) * 256 + b / d);
        }
    }
}

// What one DrawFrame makes of `bits` (w x h at the engine's depth), given the engine's state as
// it was before the call and g_bFrameParity as the call leaves it.
inline void ReferenceFrame(const PlasmaState& before, bool parityAfterFlip, int w, int h,
                           uint8_t* bits) {
    ReferenceTables t;
    ReferenceColourTables(before, t);
    const int depth = before.m_nDepth;
    if (depth != 15 && depth != 16 && depth != 32) return;

    int64_t P[16];
    for (int j = 0; j < 16; ++j) {
        const int64_t a = before.m_nWaveTable[Mod(int64_t{before.m_nWavePhase[2 * j]} + before.m_nWaveSpeed[2 * j], 16384)];
        const int64_t b = before.m_nWaveTable[Mod(int64_t{before.m_nWavePhase[2 * j + 1]} + before.m_nWaveSpeed[2 * j + 1], 16384)];
        P[j] = Wrap(a + (b >= 0 ? b / 2 : -((-b + 1) / 2)));  // an arithmetic halving
    }
    int32_t dv1[4], dv2[4];
    for (int j = 0; j < 4; ++j) {
        dv1[j] = Wrap(2 * int64_t{Wrap(P[4 + j] - P[j])}) / h;
        dv2[j] = Wrap(2 * int64_t{Wrap(P[12 + j] - P[8 + j])}) / h;
    }
    const bool lq = (before.m_nFlags & SETTINGS_LOW_QUALITY) != 0;
    const bool fractal = (before.m_nFlags & SETTINGS_FRACTAL) != 0;
    const bool dbl = (before.m_nFlags & SETTINGS_DOUBLE_IMAGE) != 0;
    const int bpp = RendererBpp(depth);

    auto put = [&](int x, int y, uint32_t v) {
        if (x < 0 || x >= w) return;  // nothing beyond the row's last pixel
        std::memcpy(bits + (static_cast<size_t>(y) * w + x) * bpp, &v, bpp);
    };
    auto drawRow = [&](int y, const int32_t a[4]) {
        const int32_t q0 = Wrap(int64_t{a[2]} - a[0]) / w;
        const int32_t q1 = Wrap(int64_t{a[3]} - a[1]) / w;
        auto uAt = [&](int64_t x) { return static_cast<uint32_t>(Mod((a[0] + x * q0) * 1024, int64_t{1} << 32)); };
        auto vAt = [&](int64_t x) { return static_cast<uint32_t>(Mod((a[1] + x * q1) * 1024, int64_t{1} << 32)); };
        auto s = [&](int64_t x) { return before.m_nColourSine[uAt(x) >> 22] + before.m_nColourSine[vAt(x) >> 22]; };
        auto pat = [&](int64_t x) { return (uAt(x) ^ vAt(x)) >> 22; };
        const bool odd = (y % 2) == 1;
        if (depth == 32) {
            for (int x = 0; x < w; ++x)
                put(x, y, fractal ? t.t32[s(x)] + t.t32[pat(x)] : t.t32[s(x)]);
            return;
        }
        const uint16_t* tab = odd ? t.odd : t.even;
        if (!fractal && !odd) {
            for (int k = 0; k <= w / 2 - 1; ++k) put(2 * k, y, tab[s(2 * k)]), put(2 * k + 1, y, tab[s(2 * k)]);
        } else if (!fractal) {
            for (int k = 0; k <= (w - 1) / 2 - 1; ++k) put(2 * k + 1, y, tab[s(2 * k)]), put(2 * k + 2, y, tab[s(2 * k)]);
        } else if (!odd) {
            for (int k = 0; k <= (w + 1) / 2 - 1; ++k) put(2 * k, y, tab[s(2 * k + 1)]), put(2 * k + 1, y, tab[pat(2 * k + 1)]);
        } else {
            for (int k = 0; k <= (w + 1) / 2 - 1; ++k) put(2 * k, y, tab[pat(2 * k)]), put(2 * k + 1, y, tab[s(2 * k)]);
        }
    };

    if (!(lq && !parityAfterFlip)) {
        for (int y = 0; y < h; y += 2) {
            const int64_t n = y / 2;
            int32_t a[4];
            for (int j = 0; j < 4; ++j)
                a[j] = dbl ? Wrap(P[8 + j] + n * dv2[j]) : Wrap(P[j] + n * dv1[j]);
            drawRow(y, a);
        }
    }
    if (lq && parityAfterFlip) return;
    for (int y = 1; y < h; y += 2) {
        const int64_t n = (y - 1) / 2;
        int32_t a[4];
        for (int j = 0; j < 4; ++j) a[j] = Wrap(P[j] + dv1[j] / 2 + n * dv1[j]);
        drawRow(y, a);
    }
}

}  // namespace vt::test
