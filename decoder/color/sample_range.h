// The range state of a conversion: which source values fill which destination values.
#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>

#include "decoder/color/dynamic_range_settings.h"
#include "decoder/color/float_mapping.h"
#include "decoder/image/image_buffer_info.h"
#include "decoder/image/saturate_sample.h"

namespace Orvex {

// For float sources the source bounds are floats and offset is 0.5 (added
// before truncation); for integer sources they are integers of the source
// type's range and the integer offset 0 is added after truncation.
// full_scale is the source's own maximum, 2^bits - 1: the "max" of the colour
// formulas, which a window or level never changes.
template <typename Dst, typename Src>
struct SampleRange {
  using Value = std::conditional_t<std::is_floating_point_v<Src>, float, std::int32_t>;
  using Bound = std::conditional_t<std::is_floating_point_v<Dst>, float, std::int32_t>;

  Bound dst_max = 0;
  Bound dst_min = 0;
  Value src_max = std::is_floating_point_v<Src> ? std::numeric_limits<float>::max()
                                                : std::numeric_limits<Src>::max();
  Value src_min = std::is_floating_point_v<Src> ? -std::numeric_limits<float>::max() : 0;
  float scale = 1.0f;
  Value offset = std::is_floating_point_v<Src> ? Value(0.5f) : Value(0);
  Value full_scale = src_max;

  // The ranges of two layouts: sources 0 to 2^source bits - 1, destinations 0
  // to 2^destination bits - 1 (at most the destination type's maximum).
  // Throws InvalidArgumentException "Attempt to set range with min > max." for
  // a negative number of bits.
  static SampleRange for_layouts(const ImageBufferInfo& destination, const ImageBufferInfo& source);

  // Throws the for_layouts() failure for a negative number of bits.
  static void check_bits_per_sample(std::int32_t bits);

  // This range with the window and level settings applied (source window,
  // source level, destination window, destination level, each when set).
  SampleRange with_dynamic_range(const DynamicRangeSettings& settings) const;

  // The destination value of one source value.
  Dst map(Value v) const;

  // The float mapping of this range (float sources only).
  FloatMapping float_mapping() const requires std::is_floating_point_v<Src>;
};

template <typename Dst, typename Src>
FloatMapping SampleRange<Dst, Src>::float_mapping() const requires std::is_floating_point_v<Src> {
  // dst_min is a whole number of at most 2^24 and offset is 0.5: their float
  // sum is exact.
  return FloatMapping{static_cast<float>(src_min), scale,
                      static_cast<float>(dst_min) + static_cast<float>(offset),
                      static_cast<float>(dst_min), static_cast<float>(dst_max)};
}

template <typename Dst, typename Src>
inline Dst SampleRange<Dst, Src>::map(Value v) const {
  if constexpr (std::is_floating_point_v<Src>) {
    if constexpr (std::is_floating_point_v<Dst>) {
      float d = (v - src_min) * scale + (static_cast<float>(dst_min) + offset);
      d = d > dst_min ? d : dst_min;
      return d < dst_max ? d : dst_max;
    } else {
      return static_cast<Dst>(float_mapping().map(v));
    }
  } else {
    static_assert(!std::is_floating_point_v<Dst>);
    const float d = static_cast<float>(v - src_min) * scale + static_cast<float>(dst_min);
    // Limited to what int32 holds, so that no scale can make the conversion undefined.
    constexpr float kLimit = 2147483520.0f;  // the largest float below 2^31
    const std::int32_t t =
        (d > -kLimit ? (d < kLimit ? static_cast<std::int32_t>(d) : std::int32_t{2147483520})
                     : std::int32_t{-2147483520}) +
        offset;
    return static_cast<Dst>(t < dst_min ? dst_min : (t > dst_max ? dst_max : t));
  }
}

extern template struct SampleRange<std::uint8_t, std::uint8_t>;
extern template struct SampleRange<std::uint8_t, std::uint16_t>;
extern template struct SampleRange<std::uint8_t, float>;
extern template struct SampleRange<std::uint16_t, std::uint16_t>;
extern template struct SampleRange<float, float>;

}  // namespace Orvex
