/*
 * Settles edge cases of window calls in three independent functions that keep no state: path
 * buffers too small, letter case in names, and check states beyond a box's style.
 */
#include "platform/common/window_answers.h"

#include <cstring>

namespace vt {

namespace {

constexpr uint32_t BUTTON_TYPE = 0x0F;
constexpr uint32_t THREE_STATE = 0x05;       // BS_3STATE
constexpr uint32_t AUTO_THREE_STATE = 0x06;  // BS_AUTO3STATE

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

uint32_t AnswerPath(std::string_view path, char* buffer, uint32_t size) {
    const auto length = static_cast<uint32_t>(path.size());
    // A size equal to the length is refused too, as the NUL needs one more byte; a null buffer
    // just asks for the size.
    if (!buffer || size <= length) return length + 1;
    std::memcpy(buffer, path.data(), length);
    buffer[length] = '\0';
    return length;
}

bool SameWindowName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
}

int CheckStateAfterSet(uint32_t style, uintptr_t state) {
    const uint32_t type = style & BUTTON_TYPE;
    const uintptr_t most = type == THREE_STATE || type == AUTO_THREE_STATE ? 2 : 1;
    // Compared before narrowing, so a huge state becomes the maximum, not a negative int.
    return static_cast<int>(state < most ? state : most);
}

}  // namespace vt
