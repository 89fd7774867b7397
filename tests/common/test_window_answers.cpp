// Answers the window services give as Windows gives them: paths into short buffers, window
// names in another case, check states a box cannot hold.
#include "platform/common/window_answers.h"

#include <gtest/gtest.h>

#include <string>

namespace vt {
namespace {

// The two kinds of answer can be told apart by comparing with the size passed in: a copied path
// answers less than the size, a refused one more. For 27 characters, size 28 answers 27, while
// size 27 answers 28.
TEST(AnswerPath, CopiesWhatFitsAndOtherwiseSaysTheSizeNeeded) {
    const std::string path = "/home/u/.config/velvet-tide";  // 27 characters
    const auto length = static_cast<uint32_t>(path.size());
    const struct {
        uint32_t size;
        uint32_t answer;
        bool copied;
    } cases[] = {
        {length + 1, length, true},   // room for the NUL: copied, length without it
        {length + 10, length, true},
        {length, length + 1, false},  // one short: the size needed, with the NUL
        {1, length + 1, false},
        {0, length + 1, false},
    };
    for (const auto& c : cases) {
        // The buffer is larger than any size in the table, so a write past the stated size lands
        // on a '#' and is seen instead of running off the end.
        std::string buffer(length + 16, '#');
        EXPECT_EQ(AnswerPath(path, buffer.data(), c.size), c.answer) << "size " << c.size;
        if (c.copied) {
            EXPECT_EQ(std::string(buffer.c_str()), path);
            EXPECT_EQ(buffer.substr(length + 1), std::string(15, '#')) << "nothing past the NUL";
        } else {
            EXPECT_EQ(buffer, std::string(length + 16, '#')) << "a short buffer is left alone";
        }
    }
    // Asking for the size alone needs no buffer: with size 0 a null pointer is accepted.
    EXPECT_EQ(AnswerPath(path, nullptr, 0), length + 1);
}

TEST(SameWindowName, FoldsCaseOnly) {
    EXPECT_TRUE(SameWindowName("Velvet Tide", "Velvet Tide"));
    EXPECT_TRUE(SameWindowName("Velvet Tide", "VELVET tide"));
    EXPECT_TRUE(SameWindowName("", ""));
    EXPECT_FALSE(SameWindowName("Velvet Tide", "Velvet Tide "));
    EXPECT_FALSE(SameWindowName("Velvet Tide", "Velvet_Tide"));
    EXPECT_FALSE(SameWindowName("Velvet", "Velvet Tide"));
    // These two characters differ by 0x20, just as 'A' and 'a' do, so folding by that bit without
    // checking for a letter would make them equal.
    EXPECT_FALSE(SameWindowName("@", "`")) << "only letters fold";
}

TEST(CheckStateAfterSet, HoldsTheStateToWhatTheStyleAllows) {
    constexpr uint32_t AUTO_CHECK_BOX = 0x3, CHECK_BOX = 0x2, THREE_STATE = 0x5,
                       AUTO_THREE_STATE = 0x6, TAB_STOP = 0x00010000;
    // Two-state boxes turn any nonzero state into 1, so 2 and 7 both store 1. Three-state boxes
    // keep 1 and 2 and bring 3 down to 2. The row with TAB_STOP shows that other style bits must
    // be masked off before the button's type is compared.
    const struct {
        uint32_t style;
        uintptr_t state;
        int stored;
    } cases[] = {
        {AUTO_CHECK_BOX, 0, 0},   {AUTO_CHECK_BOX, 1, 1},   {AUTO_CHECK_BOX, 2, 1},
        {AUTO_CHECK_BOX | TAB_STOP, 2, 1}, {CHECK_BOX, 7, 1},
        {THREE_STATE, 2, 2},      {AUTO_THREE_STATE, 2, 2}, {AUTO_THREE_STATE, 3, 2},
        {AUTO_THREE_STATE, 1, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckStateAfterSet(c.style, c.state), c.stored)
            << "style " << std::hex << c.style << " state " << c.state;
}

}  // namespace
}  // namespace vt
