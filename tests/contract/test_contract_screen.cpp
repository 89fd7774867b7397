// The screen itself: its measures and nearest colours at each depth (the program tells the two
// 16-bit formats apart by GetNearestColor alone), and puts that may wait for the next refresh.
#include <chrono>
#include <cstring>

#include "contract_support.h"

namespace vt::contract {
namespace {

// ---- nearest colour ----

class ContractNearestColour : public ContractDepthTest {};

TEST_P(ContractNearestColour, TellsTheFormats) {
    CONTRACT_CASE(Clause::NearestColour);
    // Both 16-bit formats say 16; only the nearest colour tells 5-5-5 from 5-6-5. True colour
    // says 24 or 32 (Windows says 32 for the 24-bit colours of 4-byte pixels).
    const int bits = Gdi().GetDeviceCaps(Screen(), BITSPIXEL);
    if (Depth() == 24) {
        EXPECT_TRUE(bits == 24 || bits == 32) << bits;
    } else {
        EXPECT_EQ(bits, 16);
    }
    // The refresh rate the run's choice of threads is measured against: a rate a display
    // has, or 0 / 1 where it does not say.
    const int hz = Gdi().GetDeviceCaps(Screen(), VREFRESH);
    EXPECT_TRUE(hz == 0 || hz == 1 || (hz >= 20 && hz <= 500)) << hz;
    // The program's probe: red 16, green 8, blue 16. A 5-6-5 or true-colour screen shows it
    // as it is; a 5-5-5 one cannot.
    const COLORREF probe = 0x00100810;
    if (Depth() == 15) {
        EXPECT_NE(Gdi().GetNearestColor(Screen(), probe), probe);
    } else {
        EXPECT_EQ(Gdi().GetNearestColor(Screen(), probe), probe);
    }
    // Every screen shows black, white and the pure colours exactly.
    for (COLORREF pure : {0x000000u, 0xFFFFFFu, 0x0000FFu, 0x00FF00u, 0xFF0000u})
        EXPECT_EQ(Gdi().GetNearestColor(Screen(), pure), pure) << std::hex << pure;
    // True colour shows every colour as it is.
    if (Depth() == 24) {
        EXPECT_EQ(Gdi().GetNearestColor(Screen(), 0x00123456), 0x00123456u);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, ContractNearestColour,
                         testing::Combine(testing::ValuesIn(ContractBackends()),
                                          testing::Values(15, 16, 24)),
                         BackendDepthName);

// ---- pacing ----

// The ways a frame reaches the screen: StretchDIBits from the heap, StretchDIBits from a frame
// block (AllocFrameBlock: on X11 shared with the server, the way a run's frames go out with no
// conversion), and BitBlt from a memory bitmap.
enum class PutWay { HEAP, FRAME_BLOCK, BITBLT };

class ContractPacing
    : public ContractFixture,
      public testing::WithParamInterface<std::tuple<const ContractBackendFactory*, PutWay>> {
protected:
    std::string Begin(Clause clause) { return Start(std::get<0>(GetParam()), clause, 0); }
    PutWay Way() const { return std::get<1>(GetParam()); }
};

// A put to the screen may wait for the display's next refresh. On a backend that paces, N
// puts in a row take at least N - 1 refresh periods (the first may go at once), whichever way
// the frame goes. Only this lower bound is checked: how much longer a busy machine takes is no
// business of the contract.
TEST_P(ContractPacing, PutsAreARefreshApart) {
    CONTRACT_CASE(Clause::Pacing);
    const int64_t period = Backend().PacingPeriodNs();
    if (period <= 0) GTEST_SKIP() << std::get<0>(GetParam())->Name() << ": puts to the screen never wait";
    const Picture frame(16, 8, BLUE);
    const size_t bytes = frame.pixels.size() * sizeof(uint32_t);
    // A backend with nothing special to give answers nullptr: the frame is then on the heap.
    void* block = Way() == PutWay::FRAME_BLOCK ? Gdi().AllocFrameBlock(bytes) : nullptr;
    if (block) std::memcpy(block, frame.pixels.data(), bytes);
    const void* bits = block ? block : frame.pixels.data();
    MemoryBitmap bitmap(Gdi(), 16, -8, 32, BLUE);
    ASSERT_TRUE(bitmap.Ok());
    auto put = [&] {
        if (Way() == PutWay::BITBLT) return Gdi().BitBlt(Screen(), 0, 0, 16, 8, bitmap.Dc(), 0, 0, SRCCOPY);
        return Gdi().StretchDIBits(Screen(), 0, 0, 16, 8, 0, 0, 16, 8, bits, &frame.info,
                                   DIB_RGB_COLORS, SRCCOPY);
    };
    constexpr int PUTS = 6;
    // From before the first put to after the last: each put goes at least a period after the
    // one before, and none returns before it went.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < PUTS; ++i) ASSERT_NE(put(), 0);
    const int64_t elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::steady_clock::now() - start).count();
    if (block) Gdi().FreeFrameBlock(block);
    EXPECT_GE(elapsed, (PUTS - 1) * period)
        << PUTS << " puts took " << elapsed << " ns; the refresh period is " << period << " ns";
    // What was put is what shows, whichever way it went.
    EXPECT_EQ(Tones(ReadScreen(0, 0, 16, 8)), std::vector<uint32_t>(16 * 8, BLUE));
}

std::string BackendWayName(
    const testing::TestParamInfo<std::tuple<const ContractBackendFactory*, PutWay>>& info) {
    static const char* const WAYS[] = {"Heap", "Block", "BitBlt"};
    return std::string(std::get<0>(info.param)->Name()) + "_" +
           WAYS[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Backends, ContractPacing,
                         testing::Combine(testing::ValuesIn(ContractBackends()),
                                          testing::Values(PutWay::HEAP, PutWay::FRAME_BLOCK,
                                                          PutWay::BITBLT)),
                         BackendWayName);

}  // namespace
}  // namespace vt::contract
