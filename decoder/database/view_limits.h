// How far a view may be magnified and moved before 32-bit coordinates overflow.
#pragma once

#include <algorithm>
#include <cstdint>

namespace Orvex {

// Each magnified level doubles the picture's sides and the view's centre. The
// picture stops growing once a side would pass 2^30 pixels, so that a corner, a
// width (x1 - x0 + 1) and one more doubling of a centre all stay inside int32.
inline constexpr std::int64_t kMaxMagnifiedSide = std::int64_t{1} << 30;

// Every corner of a view stays within +-(2^30 - 1): then its width and height
// fit in int32 as well.
inline constexpr std::int64_t kViewCoordinateLimit = (std::int64_t{1} << 30) - 1;

inline constexpr const char* kViewOutOfRangeText =
    "Error: the view does not fit the 32-bit coordinate range of the navigator.";
inline constexpr const char* kMagnificationLimitText =
    "Error: the magnified picture does not fit the 32-bit coordinate range.";

// The most magnified level (<= 0) at which a width x height picture keeps both
// sides within kMaxMagnifiedSide. A picture already larger than that gets 0.
inline std::int32_t finest_magnified_level(std::int64_t width, std::int64_t height) {
  std::int64_t side = std::max<std::int64_t>({width, height, 1});
  std::int32_t level = 0;
  while (side * 2 <= kMaxMagnifiedSide) {
    side *= 2;
    --level;
  }
  return level;
}

// A side of the picture at level >= 0: halved level times, each time rounding
// up ((v + 1) / 2), so that no pixel of the full picture is left out.
inline std::int32_t side_at_level(std::int32_t side, std::int32_t level) {
  for (std::int32_t i = 0; i < level && side > 1; ++i) side = side / 2 + side % 2;
  return side;
}

inline bool within_view_limits(std::int64_t value) {
  return value >= -kViewCoordinateLimit && value <= kViewCoordinateLimit;
}

}  // namespace Orvex
