// Icon 128 as an .ico file: the shared artwork (platform/common/icon_art.h) at 32x32 and 16x16,
// 32 bits per pixel. The build writes it and the resource script takes it in as icon 128.
// Portable code (no windows.h): the build runs it on the build machine.
#pragma once

#include <cstdint>
#include <vector>

namespace vt {

std::vector<uint8_t> EncodeIconFile();

}  // namespace vt
