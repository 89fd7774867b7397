// What a run told the user: the texts of the message boxes the simulated desktop was shown.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/sim_desktop.h"

namespace vt::test {

// The texts in the order the boxes were shown.
inline std::vector<std::string> MessageTexts(const SimDesktop& sim) {
    std::vector<std::string> texts;
    for (const auto& box : sim.MessageBoxes()) texts.push_back(box.text);
    return texts;
}

// The same for boxes that report a failed graphics step, each checked to be the plain box such
// a step shows: no owner window, no caption of the program's own, just OK.
inline std::vector<std::string> FailureTexts(const SimDesktop& sim) {
    for (const auto& box : sim.MessageBoxes()) {
        EXPECT_EQ(box.owner, nullptr) << box.text;
        EXPECT_FALSE(box.caption.has_value()) << box.text << ": no caption of the program's own";
        EXPECT_EQ(box.type, MB_OK) << box.text;
    }
    return MessageTexts(sim);
}

}  // namespace vt::test
