// Whether a paced loop (the full-screen run, the display mode on X and on Wayland) draws its
// frames on the renderer's worker threads. They cost more processor time than one thread
// drawing the same frame (wake-ups, a frame waiting for its last band, caches shared), so
// they earn their keep only where one core cannot draw a frame well inside the refresh
// period: 8K, or 4K on a fast display. The loop measures how long each frame's drawing
// takes and tells this choice, which answers one thread or many for the frames that follow.
//
// It starts on one thread and judges a window of frames by its lower quartile, what a frame
// takes when nothing else is in the way, so that frames put off by a busy machine decide
// nothing. Past a third of the period it takes the threads; it goes back to one thread only
// when one thread would need less than a quarter. On the threads the single-thread time is
// not seen: it is the threaded time times the gain that was measured at the switch. A frame drawn just after a switch, which wakes
// the threads or finds cold caches, is not counted. No clock here: the loop gives the times.
//
// Where the loop is paced by someone else (a Wayland compositor's frame callbacks) and is not
// told the refresh rate, the period is the frames' own spacing, the median over the same
// window (their median): a frame too slow for a refresh only spaces them further, and still
// counts as slow.
#pragma once

#include <array>
#include <cstdint>

#include "render/plasma_bands.h"
#include "render/plasma_engine.h"

namespace vt {

class DrawThreadChoice {
public:
    // Frames paced `periodNs` apart; 0: as far apart as they come.
    explicit DrawThreadChoice(int64_t periodNs);

    // The drawing of the frame just drawn began at `startNs` and ended at `endNs` (any
    // steady clock's nanoseconds).
    void OnFrame(int64_t startNs, int64_t endNs);
    plasma_rows::ThreadUse Use() const {
        return m_bThreaded ? plasma_rows::ThreadUse::Many : plasma_rows::ThreadUse::One;
    }
    bool Threaded() const { return m_bThreaded; }

    // The first judgement comes after this many frames (the very first not counted), so an 8K
    // run reaches its threads within a few frames; later ones over a longer window.
    static constexpr int32_t FIRST_WINDOW = 6;
    static constexpr int32_t WINDOW = 16;

private:
    void Judge(int64_t drawNs, int64_t periodNs);

    int64_t m_nPeriodNs;  // 0: measured
    int64_t m_nLastStartNs = -1;
    bool m_bThreaded = false;
    bool m_bSkipNext = true;  // the next frame follows a start or a switch
    int32_t m_nWindow = FIRST_WINDOW;
    int32_t m_nCounted = 0;
    std::array<int64_t, WINDOW> m_times{};
    std::array<int64_t, WINDOW> m_spacings{};  // start to start, where the period is measured
    int32_t m_nSpacings = 0;
    int64_t m_nSingleNs = 0;  // the single-thread time that led to the threads
    double m_dGain = 0.0;     // single-thread time over threaded time; 0 until measured
};

// Draws `engine`'s next frame on the threads `choice` says, timed on `nowNs` (nanoseconds of
// any steady clock), and tells the choice how long it took.
template <class NowNs>
void DrawChosenFrame(PlasmaEngine& engine, DrawThreadChoice& choice, NowNs&& nowNs) {
    engine.UseThreads(choice.Use());
    const int64_t start = nowNs();
    engine.DrawFrame();
    choice.OnFrame(start, nowNs());
}

}  // namespace vt
