// An inclusive integer rectangle in one z plane: the "support" of a region.
#pragma once

#include <cstdint>

#include "decoder/foundation/dimension.h"
#include "decoder/foundation/point.h"

namespace Orvex {

inline constexpr const char* kInvalidRectangleText =
    "Error constructing rectangle object: points do not specify a valid rectangle.";
inline constexpr const char* kRectangleZPlaneText =
    "Error constructing rectangle object: points are not in the same z plane";

// Both corners lie inside. A width or height of 0 is empty and valid; the
// canonical empty rectangle is (0, 1, 0)-(-1, 0, 0). The corners are public.
struct _rectangle {
  std::int32_t x0 = 0;
  std::int32_t y0 = 1;
  std::int32_t z0 = 0;
  std::int32_t x1 = -1;
  std::int32_t y1 = 0;
  std::int32_t z1 = 0;

  // The canonical empty rectangle.
  _rectangle() = default;
  // Throws GeometryException for a negative width or height (or one beyond
  // 32 bits), then for corners in different z planes.
  _rectangle(std::int32_t ax0, std::int32_t ay0, std::int32_t az0, std::int32_t ax1,
             std::int32_t ay1, std::int32_t az1);
  _rectangle(const _point& start, const _point& end);
  // (0, 0, 0)-(w - 1, h - 1, 0).
  explicit _rectangle(const _dimension<std::int32_t>& size);

  _point start() const { return _point(x0, y0, z0); }
  _point end() const { return _point(x1, y1, z1); }
  // Exact even for corners far apart; negative for an invalid rectangle.
  std::int64_t width() const { return std::int64_t{x1} - x0 + 1; }
  std::int64_t height() const { return std::int64_t{y1} - y0 + 1; }
  bool is_empty() const { return width() <= 0 || height() <= 0; }
  // Throws GeometryException when the width or height is negative.
  _dimension<std::int32_t> dimension() const;

  // Keeps the common part; with none, the empty forms x 0..-1 and y 1..0.
  void intersect(const _rectangle& other);

  _rectangle& operator+=(const _point& offset);
  _rectangle& operator-=(const _point& offset);
  bool operator==(const _rectangle&) const = default;
};

}  // namespace Orvex
