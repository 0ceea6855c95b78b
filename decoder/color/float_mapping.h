// The per-sample mapping of a float source onto integer destination values.
#pragma once

#include <cstdint>

namespace Orvex {

// d = (v - src_min) * scale + base, where base = dst_min + offset is added as
// one constant; d is bounded by lowest and highest and truncated toward zero.
// (Folding src_min into the constant as well would save one more operation,
// but a window of 0 makes the scale infinite, and only this form keeps that a
// threshold at src_min.) Every member is computed once per conversion; the
// plain and the vectorised conversions share map(), so they agree bit for bit.
struct FloatMapping {
  float src_min;
  float scale;
  float base;
  float lowest;
  float highest;

  std::int32_t map(float v) const {
    float d = (v - src_min) * scale + base;
    d = d > lowest ? d : lowest;  // NaN takes the lowest value
    d = d < highest ? d : highest;
    return static_cast<std::int32_t>(d);
  }
};

}  // namespace Orvex
