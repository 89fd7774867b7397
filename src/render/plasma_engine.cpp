#include "render/plasma_engine.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "base/wrap32.h"
#include "render/plasma_kernels.h"

namespace vt {

bool g_bFrameParity = false;

namespace {

// The process's generator state: 1 at start, never re-seeded; Setup is its only user, so
// every set-up in a process continues the same sequence.
uint32_t g_nSaverRandState = 1;

// Truncates toward zero through a 64-bit integer and keeps the low 32 bits, so that a product
// beyond the signed 32-bit range (a huge movement speed, a negative bump density taken as an
// unsigned amplitude) wraps like the rest of the renderer's arithmetic instead of being
// undefined. Every product the set-up forms fits: at most twice an unsigned 32-bit value. A
// value outside even that range, or a NaN, maps to 0x80000000 like an x86 conversion.
int32_t TruncateLow32(double x) {
    if (!(x > -9.2e18 && x < 9.2e18)) return INT32_MIN;
    return S(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(x))));
}

constexpr int32_t NegateIf(bool negate, int32_t x) { return negate ? S(0u - U(x)) : x; }

// A draw above 0x3FFF (half the range) gives a negative sign.
bool DrawNegativeSign() { return SaverRand() > 0x3FFF; }

// Step 2 of the set-up: as many discarded draws as the clock's sevenths say, modulo 4096.
void DiscardByClock(TickSource& clock) {
    const uint32_t n = (clock.GetTickCount() / 7u) & 0xFFFu;
    for (uint32_t i = 0; i < n; ++i) SaverRand();
}

// Step 3: one discarded draw per reading that still shows the first one, so the sequence
// depends on how fast this machine polls the clock.
void WaitForTick(TickSource& clock) {
    const uint32_t t0 = clock.GetTickCount();
    while (clock.GetTickCount() == t0) SaverRand();
}

// A channel's value for one table entry: its colour-sine entry halved, 0..255. The clamp only
// guards against a colour sine that was tampered with; the set-up's values are 0..510.
int32_t Clamp255(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
int32_t ChannelValue(const int32_t* colourSine, int32_t phase) {
    return Clamp255(colourSine[phase & 0x3FF] >> 1);
}

// The field takes the top bits of each channel value.
uint16_t Pack16(int32_t r, int32_t g, int32_t b) {
    return static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
}
uint16_t Pack15(int32_t r, int32_t g, int32_t b) {
    return static_cast<uint16_t>(((r & 0xF8) << 7) | ((g & 0xF8) << 2) | (b >> 3));
}
uint32_t Pack32(int32_t r, int32_t g, int32_t b) { return U((r << 16) | (g << 8) | b); }

}  // namespace

int32_t SaverRand() {
    g_nSaverRandState = g_nSaverRandState * 214013u + 2531011u;
    return S((g_nSaverRandState >> 16) & 0x7FFFu);
}

uint32_t SaverRandState() { return g_nSaverRandState; }

void SetSaverRandState(uint32_t state) { g_nSaverRandState = state; }

PlasmaEngine* PlasmaEngine::Setup(FrameBuffer* buffer, const SaverSettings* settings,
                                  TickSource& clock) {
    PlasmaState& s = m_state;
    s.m_nFlags = settings->flags;
    s.m_nBumpDensity = settings->bumpDensity;
    s.m_pBuffer = buffer;
    s.m_nDepth = buffer->m_nDepth;

    DiscardByClock(clock);
    WaitForTick(clock);
    SetUpWaves(settings->movementSpeed);
    SetUpChannels(*settings);
    FillWaveTable();
    FillColourSine();
    return this;
}

void PlasmaEngine::SetUpWaves(int32_t movementSpeed) {
    PlasmaState& s = m_state;
    for (int i = 0; i < 32; ++i) {
        // 1/32767, so that the largest draw gives exactly twice the movement speed.
        const double magnitude = (SaverRand() * 3.051850947599719e-05 + 1.0) * movementSpeed;
        int32_t speed = NegateIf(DrawNegativeSign(), TruncateLow32(magnitude));
        // Odd waves run at about twice the speed: each pair sum is a wave plus a faster one.
        if (i & 1) speed = S(U(speed) * 2u);
        s.m_nWaveSpeed[i] = speed;
        s.m_nWavePhase[i] = SaverRand() / 2;
    }
}

void PlasmaEngine::SetUpChannels(const SaverSettings& settings) {
    PlasmaState& s = m_state;
    for (int k = 0; k < 3; ++k) {
        s.m_nChannelWaves[k] = settings.waves[k];
        s.m_nChannelSpeed[k] = NegateIf(DrawNegativeSign(), settings.speeds[k]);
        s.m_nChannelPhase[k] = SaverRand() / 32;
    }
}

void PlasmaEngine::FillWaveTable() {
    // 3A stays just below bumpDensity x 2^22, so a pair sum runs through the colour sine at
    // most bumpDensity times. Out-of-range densities wrap; a negative A is used with the same
    // bits as an unsigned number.
    const int32_t third = S(U(m_state.m_nBumpDensity) << 20) / 3;
    const uint32_t amplitude = U(third) * 4u - 1u;
    for (int i = 0; i < 16384; ++i)
        m_state.m_nWaveTable[i] =
            TruncateLow32((std::sin(i * 0.00038349519697091064) + 1.0) * amplitude);
}

void PlasmaEngine::FillColourSine() {
    for (int i = 0; i < 1024; ++i)
        m_state.m_nColourSine[i] =
            TruncateLow32((std::sin(i * 0.00613592315153457) + 1.0) * 255.0);
}

void PlasmaEngine::DrawFrame() {
    PlasmaState& s = m_state;
    g_bFrameParity = !g_bFrameParity;
    uint8_t* const bits = s.m_pBuffer->m_pBits;
    const int32_t w = s.m_pBuffer->m_nWidth;
    const int32_t h = s.m_pBuffer->m_nHeight;

    BuildColourTables();
    AdvancePhases();
    const bool drawnDepth = s.m_nDepth == 15 || s.m_nDepth == 16 || s.m_nDepth == 32;
    if (!drawnDepth || !bits || w <= 0 || h <= 0) return;
    DrawPixels(bits, w, h);
}

void PlasmaEngine::BuildColourTables() {
    PlasmaState& s = m_state;
    const bool fractal32 = (s.m_nFlags & SETTINGS_FRACTAL) != 0;
    // A depth that gets no pixel needs no table; a full pass would leave the channel phases
    // where it found them anyway (1024 steps of any size are whole turns).
    if (s.m_nDepth != 15 && s.m_nDepth != 16 && s.m_nDepth != 32) return;
    for (int k = 0; k < 1024; ++k) {
        const int32_t r = ChannelValue(s.m_nColourSine, s.m_nChannelPhase[0]);
        const int32_t g = ChannelValue(s.m_nColourSine, s.m_nChannelPhase[1]);
        const int32_t b = ChannelValue(s.m_nColourSine, s.m_nChannelPhase[2]);
        // Even and odd rows round the same colour two different ways: where it lies between
        // two representable colours, neighbouring rows show one and the other (ordered dither).
        if (s.m_nDepth == 16) {
            s.m_wEvenTable[k] = Pack16(Clamp255(r + 4), g, b);
            s.m_wOddTable[k] = Pack16(r, Clamp255(g + 2), Clamp255(b + 4));
        } else if (s.m_nDepth == 15) {
            s.m_wEvenTable[k] = Pack15(Clamp255(r + 4), g, Clamp255(b + 4));
            s.m_wOddTable[k] = Pack15(r, Clamp255(g + 4), b);
        } else if (fractal32) {
            // The fractal pass adds two entries: at half brightness no channel carries.
            s.m_dwTable32[k] = Pack32(r >> 1, g >> 1, b >> 1);
        } else {
            s.m_dwTable32[k] = Pack32(r, g, b);
        }
        for (int c = 0; c < 3; ++c) {
            const uint32_t next = U(s.m_nChannelPhase[c]) + U(s.m_nChannelWaves[c]);
            s.m_nChannelPhase[c] = S(next & 0x3FFu);
        }
    }
}

void PlasmaEngine::AdvancePhases() {
    PlasmaState& s = m_state;
    for (int i = 0; i < 32; ++i)
        s.m_nWavePhase[i] = S((U(s.m_nWavePhase[i]) + U(s.m_nWaveSpeed[i])) & 0x3FFFu);
    for (int c = 0; c < 3; ++c)
        s.m_nChannelPhase[c] = S((U(s.m_nChannelPhase[c]) + U(s.m_nChannelSpeed[c])) & 0x3FFu);
}

void PlasmaEngine::DrawPixels(uint8_t* bits, int32_t w, int32_t h) {
    const PlasmaState& s = m_state;
    // Pair sums: a wave plus a second one at half height. Image 1 is P[0..7], image 2 P[8..15];
    // within each, U and V at the top-left, top-right, bottom-left, bottom-right corners.
    uint32_t p[16];
    for (int j = 0; j < 16; ++j)
        p[j] = U(s.m_nWaveTable[s.m_nWavePhase[2 * j] & 0x3FFF]) +
               U(s.m_nWaveTable[s.m_nWavePhase[2 * j + 1] & 0x3FFF] >> 1);

    // The change of the four top values per two rows, and the top values themselves.
    plasma_rows::Corners top1, top2, step1, step2;
    for (int j = 0; j < 4; ++j) {
        step1.a[j] = S((p[4 + j] - p[j]) * 2u) / h;
        step2.a[j] = S((p[12 + j] - p[8 + j]) * 2u) / h;
        top1.a[j] = S(p[j]);
        top2.a[j] = S(p[8 + j]);
    }

    const bool lowQuality = (s.m_nFlags & SETTINGS_LOW_QUALITY) != 0;
    plasma_rows::FramePasses frame{&s, bits, w, h, false, false, {}, {}, {}, step1};
    // The even rows show image 2 with the double image, else image 1.
    frame.drawEven = !lowQuality || g_bFrameParity;
    const bool doubleImage = (s.m_nFlags & SETTINGS_DOUBLE_IMAGE) != 0;
    frame.evenStart = doubleImage ? top2 : top1;
    frame.evenStep = doubleImage ? step2 : step1;
    // The odd rows always show image 1, starting one row (half a step) below the top.
    frame.drawOdd = !(lowQuality && g_bFrameParity);
    for (int j = 0; j < 4; ++j) frame.oddStart.a[j] = S(U(top1.a[j]) + U(step1.a[j] / 2));
    DrawBands(frame);
}

void PlasmaEngine::DrawBands(const plasma_rows::FramePasses& frame) {
    const bool lowQuality = (m_state.m_nFlags & SETTINGS_LOW_QUALITY) != 0;
    const SplitKey key{frame.width, frame.height, m_state.m_nDepth, lowQuality, m_threadUse};
    if (!m_bSplitGiven && !(key == m_splitKey)) {
        m_split = plasma_rows::FrameSplit(frame.width, frame.height, m_state.m_nDepth, lowQuality,
                                          m_threadUse);
        m_splitKey = key;
    }
    const plasma_rows::RowSplit split = m_split;
    const int32_t bandRows = split.bandRows > 0 ? split.bandRows : frame.height;
    const int32_t bands = (frame.height - 1) / bandRows + 1;
    if (split.threads <= 1 || bands <= 1) {
        m_nFrameThreads = 1;
        for (int32_t b = 0; b < bands; ++b) plasma_rows::DrawBand(*m_pKernel, frame, b, bandRows);
        return;
    }
    m_nFrameThreads = split.threads;
    if (!m_pThreads || m_pThreads->Threads() != split.threads)
        m_pThreads = std::make_unique<plasma_rows::RowThreads>(split.threads);
    struct Job {
        const plasma_rows::RowKernel* kernel;
        const plasma_rows::FramePasses* frame;
        int32_t bandRows;
    } job{m_pKernel, &frame, bandRows};
    m_pThreads->Run(bands, [](void* context, int32_t band) {
        const Job& j = *static_cast<const Job*>(context);
        plasma_rows::DrawBand(*j.kernel, *j.frame, band, j.bandRows);
    }, &job);
}

}  // namespace vt
