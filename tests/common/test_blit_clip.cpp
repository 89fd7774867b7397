// Cutting a copy to both surfaces.
#include "platform/common/blit_clip.h"

#include <gtest/gtest.h>

#include <climits>

namespace vt {
namespace {

// One row of the table. The inputs are 64-bit, so sums of the INT_MIN and INT_MAX values in the
// huge rows still fit, and expected is compared only when any is true.
struct ClipCase {
    const char* name;
    int64_t dx, dy, sx, sy, w, h;  // the caller's copy
    int64_t dw, dh, sw, sh;        // target and source sizes
    bool any;
    BlitRect expected;
};

// A cut on one surface moves the start on the other by as much. In "both cut", dx = -2 drops two
// columns: dx becomes 0, sx goes from 1 to 3 and w from 4 to 2. The source is 4 wide, which leaves
// 4 - 3 = 1 column.
const ClipCase CLIP_CASES[] = {
    {"inside both", 1, 2, 3, 4, 5, 6, 20, 20, 20, 20, true, {1, 2, 3, 4, 5, 6}},
    {"over the target's top left", -1, -2, 0, 0, 3, 4, 10, 10, 10, 10, true, {0, 0, 1, 2, 2, 2}},
    {"over the target's bottom right", 8, 9, 0, 0, 3, 4, 10, 10, 10, 10, true, {8, 9, 0, 0, 2, 1}},
    {"from before the source", 0, 0, -1, -3, 3, 4, 10, 10, 10, 10, true, {1, 3, 0, 0, 2, 1}},
    {"past the source's right", 0, 0, 2, 0, 3, 2, 10, 10, 3, 2, true, {0, 0, 2, 0, 1, 2}},
    {"both cut", -2, 0, 1, 0, 4, 1, 3, 1, 4, 1, true, {0, 0, 3, 0, 1, 1}},
    {"off the target", 10, 0, 0, 0, 3, 2, 10, 10, 10, 10, false, {}},
    {"off the source", 0, 0, 0, 10, 3, 2, 10, 10, 10, 10, false, {}},
    {"empty", 0, 0, 0, 0, 0, 2, 10, 10, 10, 10, false, {}},
    {"negative", 0, 0, 0, 0, -3, 2, 10, 10, 10, 10, false, {}},
    {"huge coordinates", INT_MIN, INT_MAX, INT_MAX, INT_MIN, INT_MAX, INT_MAX, 10, 10, 10, 10, false, {}},
    {"huge size", 0, 0, 0, 0, INT_MAX, INT_MAX, 10, 10, 7, 7, true, {0, 0, 0, 0, 7, 7}},
};

class ClipCases : public testing::TestWithParam<ClipCase> {};

TEST_P(ClipCases, Overlap) {
    const ClipCase& c = GetParam();
    // No expected field is -9, so a field left unwritten shows up even where 0 is expected.
    BlitRect r{-9, -9, -9, -9, -9, -9};
    ASSERT_EQ(ClipBlit(c.dx, c.dy, c.sx, c.sy, c.w, c.h, c.dw, c.dh, c.sw, c.sh, r), c.any);
    if (!c.any) return;
    const BlitRect& e = c.expected;
    EXPECT_EQ(r.dx, e.dx);
    EXPECT_EQ(r.dy, e.dy);
    EXPECT_EQ(r.sx, e.sx);
    EXPECT_EQ(r.sy, e.sy);
    EXPECT_EQ(r.w, e.w);
    EXPECT_EQ(r.h, e.h);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClipCases, testing::ValuesIn(CLIP_CASES), [](const auto& info) {
    std::string name = info.param.name;
    // GoogleTest wants unique names of letters, digits and underscores, so two rows must not
    // become the same text here.
    for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

}  // namespace
}  // namespace vt
