// The sizes of a picture's wavelet subbands, derived from the header values alone.
#include "decoder/database/subband_extent.h"

#include <algorithm>

namespace Orvex {

std::int32_t max_decomposition_levels(std::int32_t width, std::int32_t height) {
  std::int32_t longer = std::max(width, height);
  std::int32_t levels = 0;
  while (longer > 1) {
    longer = halve_rounding_up(longer);
    ++levels;
  }
  return levels;
}

SubbandExtent subband_extent(std::int32_t width, std::int32_t height, std::int32_t nlev,
                             std::int32_t index) {
  // The level that the subband's parent lives at: the low-pass band belongs to
  // level nlev itself, details 3(nlev - l) + 1..3 split level l - 1.
  const std::int32_t parent_level = index == 0 ? nlev : nlev - (index - 1) / 3 - 1;
  for (std::int32_t l = 0; l < parent_level; ++l) {
    width = halve_rounding_up(width);
    height = halve_rounding_up(height);
  }
  if (index == 0) return {width, height};
  const bool high_across = (index - 1) % 3 != 1;  // bands 1 and 3
  const bool high_down = (index - 1) % 3 != 0;    // bands 2 and 3
  return {high_across ? width / 2 : halve_rounding_up(width),
          high_down ? height / 2 : halve_rounding_up(height)};
}

}  // namespace Orvex
