// Converts a value into a sample type, saturating instead of wrapping.
#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>

namespace Orvex {

// Integer targets: the value is limited to the type's range and truncated
// toward zero; NaN gives 0. A float target takes the value as it is. No
// conversion here can be undefined, whatever the input.
template <typename T, typename V>
constexpr T saturate_sample(V value) {
  if constexpr (std::is_floating_point_v<T>) {
    return static_cast<T>(value);
  } else if constexpr (std::is_floating_point_v<V>) {
    constexpr V kMax = static_cast<V>(std::numeric_limits<T>::max());
    if (!(value > V{0})) return T{0};  // also NaN
    if (value >= kMax) return std::numeric_limits<T>::max();
    return static_cast<T>(value);
  } else {
    using Wide = std::int64_t;
    const Wide v = static_cast<Wide>(value);
    if (v <= 0) return T{0};
    if (v >= static_cast<Wide>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(v);
  }
}

}  // namespace Orvex
