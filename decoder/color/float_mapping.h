// The per-sample mapping of a float source onto integer destination values.
#pragma once

#include <cstdint>

namespace Orvex {

// d = (v - src_min) * scale + dst_min + offset, bounded by lowest and highest
// and truncated toward zero. Every member is computed once per conversion; the
// plain and the vectorised conversions share map(), so they agree bit for bit.
struct FloatMapping {
  float src_min;
  float scale;
  float dst_min;
  float offset;
  float lowest;
  float highest;

  std::int32_t map(float v) const {
    float d = (v - src_min) * scale + dst_min + offset;
    d = d > lowest ? d : lowest;  // NaN takes the lowest value
    d = d < highest ? d : highest;
    return static_cast<std::int32_t>(d);
  }
};

}  // namespace Orvex
