// The paced loops' choice of threads, fed the draw times of a made-up machine: one thread
// wherever it holds the refresh, threads where it cannot, no going back and forth near the
// line, and a frame put off by a busy moment deciding nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "saver/draw_thread_choice.h"

namespace vt {
namespace {

constexpr int64_t MS = 1000000;
constexpr int64_t AT_60HZ = 16666667, AT_144HZ = 6944444;

// A stretch of frames on which one frame's drawing takes `singleNs` on one thread and
// `threadedNs` on the threads, and every `spikeEvery`-th frame (0: none) takes 40 ms instead.
struct Stretch {
    int frames;
    int64_t singleNs, threadedNs;
    int spikeEvery;
    bool threadedAtEnd;
};

struct ChoiceCase {
    const char* name;
    int64_t periodNs;  // the display's
    bool told;         // whether the choice is told it, or measures the frames' spacing
    std::vector<Stretch> stretches;
    int switches;  // changes between one thread and many over the whole run
    friend void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }
};

class ThreadChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ThreadChoice, Follows) {
    const ChoiceCase& c = GetParam();
    DrawThreadChoice choice(c.told ? c.periodNs : 0);
    int switches = 0, frame = 0;
    int64_t now = 0;
    for (size_t i = 0; i < c.stretches.size(); ++i) {
        const Stretch& s = c.stretches[i];
        for (int f = 0; f < s.frames; ++f, ++frame) {
            const bool before = choice.Threaded();
            const bool spike = s.spikeEvery > 0 && frame % s.spikeEvery == 0;
            const int64_t draw = spike ? 40 * MS : before ? s.threadedNs : s.singleNs;
            choice.OnFrame(now, now + draw);
            // Paced: the next frame starts at the first refresh after this one is drawn.
            now += c.periodNs * (1 + draw / c.periodNs);
            switches += choice.Threaded() != before;
        }
        EXPECT_EQ(choice.Threaded(), s.threadedAtEnd) << "after stretch " << i;
        EXPECT_EQ(choice.Use(), s.threadedAtEnd ? plasma_rows::ThreadUse::Many : plasma_rows::ThreadUse::One);
    }
    EXPECT_EQ(switches, c.switches);
}

INSTANTIATE_TEST_SUITE_P(
    Machines, ThreadChoice,
    ::testing::Values(
        // 4K at 60 Hz on a fast core: 2.8 ms of 16.7 stays on one thread.
        ChoiceCase{"FourKAt60", AT_60HZ, true, {{300, 2800000, 900000, 0, false}}, 0},
        // 8K at 60 Hz: 12 ms on one core, 4 on the threads, from the first judgement on.
        ChoiceCase{"EightKAt60", AT_60HZ, true, {{7, 12 * MS, 4 * MS, 0, true}, {300, 12 * MS, 4 * MS, 0, true}}, 1},
        // 4K at 144 Hz: 2.8 ms is past a third of its 6.9 ms.
        ChoiceCase{"FourKAt144", AT_144HZ, true, {{300, 2800000, 900000, 0, true}}, 1},
        // Just past the line: 6 ms alone, 2.5 on the threads. The threads' own time is far
        // below the line, but one thread would still need 6: no going back.
        ChoiceCase{"NearTheLine", AT_60HZ, true, {{600, 6 * MS, 2500000, 0, true}}, 1},
        // The machine gets faster (another program stops): a third faster still needs more
        // than a quarter of the period on one thread, and stays; six times faster goes back
        // to one thread for good.
        ChoiceCase{"LoadGoesAway", AT_60HZ, true,
                   {{100, 12 * MS, 4 * MS, 0, true},
                    {100, 8 * MS, 2700000, 0, true},
                    {200, 2 * MS, 700000, 0, false}},
                   2},
        // A busy moment every other frame does not move a 3 ms frame to the threads.
        ChoiceCase{"SpikesDecideNothing", AT_60HZ, true, {{300, 3 * MS, 1 * MS, 2, false}}, 0},
        // Threads slower than one (their cores busy elsewhere): measured once, kept, never
        // taken for a gain.
        // Not told the refresh (Wayland's callbacks pace): the frames' spacing says it, and a
        // frame too slow for one refresh spaces them further yet counts as slow.
        ChoiceCase{"MeasuredAt144", AT_144HZ, false, {{300, 2800000, 900000, 0, true}}, 1},
        ChoiceCase{"MeasuredFourKAt60", AT_60HZ, false, {{300, 2800000, 900000, 0, false}}, 0},
        ChoiceCase{"MeasuredSlowAt60", AT_60HZ, false, {{300, 30 * MS, 10 * MS, 0, true}}, 1},
        ChoiceCase{"ThreadsNoFaster", AT_60HZ, true, {{300, 7 * MS, 9 * MS, 0, true}}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The first frame (fresh pages, cold caches) is never counted, and the first judgement comes
// after FIRST_WINDOW frames: an 8K run is on the threads from its eighth frame.
TEST(DrawThreadChoice, FirstFrameIsNotCounted) {
    DrawThreadChoice slowStart(AT_60HZ);
    slowStart.OnFrame(0, 200 * MS);
    for (int f = 1; f <= 100; ++f) slowStart.OnFrame(f * AT_60HZ, f * AT_60HZ + 1 * MS);
    EXPECT_FALSE(slowStart.Threaded());

    DrawThreadChoice eightK(AT_60HZ);
    for (int f = 0; f < DrawThreadChoice::FIRST_WINDOW; ++f) eightK.OnFrame(f * AT_60HZ, f * AT_60HZ + 12 * MS);
    EXPECT_FALSE(eightK.Threaded());
    eightK.OnFrame(6 * AT_60HZ, 6 * AT_60HZ + 12 * MS);
    EXPECT_TRUE(eightK.Threaded());
}

}  // namespace
}  // namespace vt
