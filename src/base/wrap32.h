// 32-bit two's-complement arithmetic that wraps instead of overflowing. The renderer and the
// settings conversions compute like the 32-bit record they come from: sums and products go
// through uint32_t, the only integer type whose overflow C++ defines, and come back to int32_t,
// which is modular since C++20. Divisions stay on the signed value, so they truncate toward
// zero.
#pragma once

#include <cstdint>

namespace vt {

constexpr uint32_t U(int32_t x) { return static_cast<uint32_t>(x); }
constexpr int32_t S(uint32_t x) { return static_cast<int32_t>(x); }

}  // namespace vt
