// Answers of the window services that Windows gives in a particular way where a caller might
// guess otherwise, written once so that every backend gives them alike.
#pragma once

#include <cstdint>
#include <string_view>

namespace vt {

// A path answered into a caller's buffer of `size` bytes, as GetSystemDirectoryA and
// GetWindowsDirectoryA answer: when it fits with its terminating NUL, copied and its length
// returned (without the NUL); when it does not, the buffer is left alone and the size needed
// is returned (with the NUL), so that the caller can tell the two apart and ask again.
uint32_t AnswerPath(std::string_view path, char* buffer, uint32_t size);

// FindWindowA compares window names without regard to case (ASCII letters folded).
bool SameWindowName(std::string_view a, std::string_view b);

// The state BM_SETCHECK leaves in a check box of `style` (BS_... in its low four bits): the
// state asked for, held to the most the style allows (2, indeterminate, for three-state boxes;
// 1, checked, for all others).
int CheckStateAfterSet(uint32_t style, uintptr_t state);

}  // namespace vt
