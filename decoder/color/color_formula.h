// Small arithmetic shared by the colour formulas, written once for float and integer samples.
#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

// Loops over the bands of a pixel are unrolled before vectorisation, so that
// the loop over pixels around them becomes vector code.
#define ORVEX_UNROLL_BANDS _Pragma("GCC unroll 4")

namespace Orvex {

// Ties and NaN: these keep the first operand unless the second is strictly
// smaller (larger); plain comparisons, so that loops of them vectorise.
template <typename V>
constexpr V min2(V a, V b) {
  return b < a ? b : a;
}
template <typename V>
constexpr V max2(V a, V b) {
  return b > a ? b : a;
}
template <typename V>
constexpr V min3(V a, V b, V c) {
  return min2(min2(a, b), c);
}

// x / 2: integer division (toward zero) for integers.
template <typename V>
constexpr V halve(V x) {
  return x / V(2);
}

// x bounded to 0..limit; NaN gives 0.
inline float bounded(float x, float limit) {
  const float positive = x > 0.0f ? x : 0.0f;
  return positive < limit ? positive : limit;
}

// The integer part of a float, toward zero. Floats of 2^23 and more are whole
// already (and NaN stays NaN), so the conversion to int32 is only made where
// it is defined.
inline float whole_part(float x) {
  constexpr float kWhole = 8388608.0f;  // 2^23
  return std::fabs(x) < kWhole ? static_cast<float>(static_cast<std::int32_t>(x)) : x;
}

// The integer quotient a / b: truncated toward zero; an integer b of 0 gives 0.
inline float quotient(float a, float b) { return whole_part(a / b); }
inline std::int32_t quotient(std::int32_t a, std::int32_t b) { return b == 0 ? 0 : a / b; }

}  // namespace Orvex
