// The plasma renderer: 32 moving sine waves combined in pairs into the corner values of two
// smoothly interpolated fields U and V; each pixel looks both up in a colour sine and uses the
// sum as an index into a 1024-entry pixel table that is rebuilt (colour-cycled) every frame.
// Pure integer code per frame; all tables live inside the engine (its PlasmaState), nothing is
// allocated.
#pragma once

#include <cstdint>
#include <memory>

#include "display/frame_buffer.h"
#include "render/plasma_bands.h"
#include "render/plasma_kernels.h"
#include "render/plasma_row_threads.h"
#include "render/plasma_state.h"
#include "render/tick_source.h"
#include "settings/saver_settings.h"

namespace vt {

// Flipped at the start of every DrawFrame, for the whole process, never reset: with low
// quality it decides which half of the rows a frame draws.
extern bool g_bFrameParity;

// The process's one random generator (state 1 at start, never re-seeded): each draw sets
// s = s * 214013 + 2531011 and yields (s >> 16) & 0x7FFF.
int32_t SaverRand();
// The generator's state, for tests and exact replays that need to know or set where the
// sequence stands.
uint32_t SaverRandState();
void SetSaverRandState(uint32_t state);

class PlasmaEngine {
public:
    // Fills every field from the buffer's depth and the record, seeding the randomness from
    // `clock`. Calling it again starts the engine afresh (the generator continues).
    PlasmaEngine* Setup(FrameBuffer* buffer, const SaverSettings* settings, TickSource& clock);
    // One frame: colour tables, phase advance, pixel pass. Only after Setup.
    void DrawFrame();

    // Everything the engine holds, read-only: what a test or a replay compares a frame with.
    const PlasmaState& State() const { return m_state; }
    // Continues from `state` instead of the engine's own, as if Setup and the frames so far
    // had led there: for tests and replays that need phases or a colour sine of their own.
    void LoadState(const PlasmaState& state) { m_state = state; }
    // Draws the pixels with `kernel` instead of the one chosen for this processor: for the
    // benchmarks and tests that hold the kernels side by side. Every kernel writes the same.
    void UseRowKernel(const plasma_rows::RowKernel& kernel) { m_pKernel = &kernel; }
    // Shares every frame out as `split` says whatever its size (threads 1 and band rows 0:
    // the single-threaded frame), instead of as the frame's size and the machine's cores say:
    // for the tests and benchmarks that hold threaded and single-threaded frames side by side.
    // Threaded or not, a frame's bytes are the same.
    void UseRowSplit(const plasma_rows::RowSplit& split) {
        m_split = split;
        m_bSplitGiven = true;
    }
    // Whether later frames go to the worker threads: by their size (the default), on one
    // thread, or on all the process may use. A paced loop says which, from how long its frames
    // take against its refresh; VT_RENDER_THREADS and UseRowSplit still win.
    void UseThreads(plasma_rows::ThreadUse use) { m_threadUse = use; }
    // How many threads drew the last frame (1: the calling thread alone, also before any).
    int32_t FrameThreads() const { return m_nFrameThreads; }

private:
    // Set-up steps, in the order Setup runs them (they share the one generator).
    void SetUpWaves(int32_t movementSpeed);
    void SetUpChannels(const SaverSettings& settings);
    void FillWaveTable();
    void FillColourSine();
    // The stages of a frame.
    void BuildColourTables();
    void AdvancePhases();
    void DrawPixels(uint8_t* bits, int32_t w, int32_t h);
    void DrawBands(const plasma_rows::FramePasses& frame);

    PlasmaState m_state;
    const plasma_rows::RowKernel* m_pKernel = &plasma_rows::ChosenRowKernel();
    // How frames are shared out: given by UseRowSplit, or worked out for the frame's size, the
    // thread use and the usable cores, again only when one of them changes (the cores are a
    // system call away, too dear for every frame).
    struct SplitKey {
        int32_t width = -1, height = -1, depth = -1;
        bool lowQuality = false;
        plasma_rows::ThreadUse use = plasma_rows::ThreadUse::BySize;
        bool operator==(const SplitKey&) const = default;
    };
    plasma_rows::RowSplit m_split{1, 0};
    bool m_bSplitGiven = false;
    plasma_rows::ThreadUse m_threadUse = plasma_rows::ThreadUse::BySize;
    SplitKey m_splitKey;
    int32_t m_nFrameThreads = 1;
    // The worker threads, made at the first frame that is shared out and kept for the
    // engine's life (made again only if a later frame asks for another number of them).
    std::unique_ptr<plasma_rows::RowThreads> m_pThreads;
};

}  // namespace vt
