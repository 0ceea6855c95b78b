// A point of the three-dimensional integer grid.
#pragma once

#include <cstdint>

namespace Orvex {

// Adds as two's-complement hardware does: coordinates far out of range wrap
// instead of being undefined.
constexpr std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
constexpr std::int32_t wrapping_subtract(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

struct _point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;

  constexpr _point() = default;
  constexpr _point(std::int32_t px, std::int32_t py, std::int32_t pz) : x(px), y(py), z(pz) {}

  constexpr _point& operator+=(const _point& other) {
    x = wrapping_add(x, other.x);
    y = wrapping_add(y, other.y);
    z = wrapping_add(z, other.z);
    return *this;
  }
  constexpr _point& operator-=(const _point& other) {
    x = wrapping_subtract(x, other.x);
    y = wrapping_subtract(y, other.y);
    z = wrapping_subtract(z, other.z);
    return *this;
  }
  constexpr bool operator==(const _point&) const = default;
};

}  // namespace Orvex
