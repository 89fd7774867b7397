// The simulated desktop's call log: typed records, hooks, and failures only where an
// operation can fail.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/sim/sim_desktop.h"

namespace vt {
namespace {

TEST(SimLog, HooksRunAtTheStartOfACallAndMayThrow) {
    SimDesktop sim;
    sim.OnCall(Op::GetCursorPos, [] { throw std::runtime_error("pulled the plug"); });
    POINT p{};
    EXPECT_THROW(sim.GetCursorPos(&p), std::runtime_error);
    EXPECT_EQ(sim.CallCount(Op::GetCursorPos), 1u);
    sim.OnCall(Op::GetCursorPos, {});
    EXPECT_TRUE(sim.GetCursorPos(&p));
}

// An operation that has no way to fail cannot be told to: the test would pass without the
// failure it meant to arrange.
TEST(SimLog, RefusesFailuresAnOperationCannotGive) {
    SimDesktop sim;
    EXPECT_THROW(sim.FailNext(Op::GetCursorPos), std::invalid_argument);
    EXPECT_THROW(sim.FailAlways(Op::DeleteDC), std::invalid_argument);
    EXPECT_NO_THROW(sim.FailNext(Op::DoModal));
}

// Each call is kept with its numbers and handles in order, and its texts apart.
TEST(SimLog, RecordsArgumentsByKind) {
    SimDesktop sim;
    const HWND w = sim.AddWindow("Other");
    sim.FindWindowA(nullptr, "other");
    sim.SetWindowPos(w, HWND_TOPMOST, 1, 2, 3, 4, 0);
    ASSERT_EQ(sim.CallLog().size(), 2u);
    const sim::CallRecord& find = sim.CallLog()[0];
    EXPECT_EQ(find.op, Op::FindWindowA);
    EXPECT_TRUE(find.args.empty());
    EXPECT_EQ(find.texts, (std::vector<std::optional<std::string>>{std::nullopt, "other"}));
    const sim::CallRecord& pos = sim.CallLog()[1];
    EXPECT_EQ(pos.HandleArg<HWND>(0), w);
    EXPECT_EQ(pos.HandleArg<HWND>(1), HWND_TOPMOST);
    EXPECT_EQ(std::vector<intptr_t>(pos.args.begin() + 2, pos.args.end()), (std::vector<intptr_t>{1, 2, 3, 4, 0}));
    std::ostringstream shown;
    shown << find;
    EXPECT_EQ(shown.str(), "FindWindowA(null, \"other\")");
}

}  // namespace
}  // namespace vt
