// The sizes of a picture's wavelet subbands, derived from the header values alone.
#pragma once

#include <cstdint>

namespace Orvex {

// Width and height of one subband's coefficient grid; either may be 0 when a
// level is one sample wide or high.
struct SubbandExtent {
  std::int32_t width = 0;
  std::int32_t height = 0;

  friend bool operator==(const SubbandExtent&, const SubbandExtent&) = default;
};

// One halving of a length, rounding up: the low-pass part of a level.
constexpr std::int32_t halve_rounding_up(std::int32_t length) { return length / 2 + length % 2; }

// The most decomposition levels a picture of this size can have: the number of
// halvings that take its longer side down to one sample. Every further level
// would only repeat a 1 x 1 low-pass band with empty detail bands. At most 31
// for 32-bit sizes; 0 for sizes below 1.
std::int32_t max_decomposition_levels(std::int32_t width, std::int32_t height);

// The size of subband `index` (0 is the coarsest low-pass band; then, level by
// level from the coarsest, high-low, low-high and high-high) of a picture of
// width x height with nlev levels. Requires width, height >= 1, 0 <= nlev <= 31
// and 0 <= index <= 3 * nlev.
SubbandExtent subband_extent(std::int32_t width, std::int32_t height, std::int32_t nlev,
                             std::int32_t index);

}  // namespace Orvex
