// The range state of a conversion: which source values fill which destination values.
#include "decoder/color/sample_range.h"

#include <algorithm>
#include <cmath>

#include "decoder/foundation/invalid_argument_exception.h"

namespace Orvex {
namespace {

constexpr const char* kInvertedRangeText = "Attempt to set range with min > max.";

// 2^bits - 1 as a double. A negative count would give a negative maximum,
// which no range may have.
double full_scale_of(std::int32_t bits) {
  if (bits < 0) throw InvalidArgumentException(kInvertedRangeText);
  return std::ldexp(1.0, std::min(bits, 1024)) - 1.0;
}

template <typename T>
T limited_maximum(double maximum) {
  if constexpr (std::is_floating_point_v<T>)
    return static_cast<T>(
        std::min(maximum, static_cast<double>(std::numeric_limits<float>::max())));
  else
    return static_cast<T>(std::min(maximum, static_cast<double>(std::numeric_limits<T>::max())));
}

// A float source bound, limited to the float range (NaN stays NaN and maps
// every sample to the lowest destination value).
float limited_float(double value) {
  constexpr double kMax = std::numeric_limits<float>::max();
  return static_cast<float>(std::clamp(value, -kMax, kMax));
}

// Windows and widths that are negative or NaN count as 0.
double non_negative(double value) { return value > 0.0 ? value : 0.0; }

template <typename Dst, typename Src>
float source_scale(const SampleRange<Dst, Src>& range) {
  const float destination_steps = static_cast<float>(range.dst_max - range.dst_min + 1);
  if constexpr (std::is_floating_point_v<Src>)
    return destination_steps / (range.src_max - range.src_min);
  else
    return destination_steps / static_cast<float>(range.src_max - range.src_min + 1);
}

// A source bound from window arithmetic: a float, or an integer of the
// source type's range truncated toward zero.
template <typename Dst, typename Src>
typename SampleRange<Dst, Src>::Value source_bound(double value) {
  if constexpr (std::is_floating_point_v<Src>)
    return limited_float(value);
  else
    return saturate_sample<Src>(value);
}

// A destination bound: limited to 0 and the type's maximum on both sides (so
// that the range never turns over), then truncated toward zero.
template <typename Dst>
auto destination_bound(double value) {
  if constexpr (std::is_floating_point_v<Dst>)
    return limited_float(std::max(value, 0.0));
  else
    return static_cast<std::int32_t>(saturate_sample<Dst>(value));
}

}  // namespace

template <typename Dst, typename Src>
SampleRange<Dst, Src> SampleRange<Dst, Src>::for_layouts(const ImageBufferInfo& destination,
                                                         const ImageBufferInfo& source) {
  SampleRange range;
  range.src_min = 0;
  range.src_max = limited_maximum<Value>(full_scale_of(source.bits_per_sample()));
  range.full_scale = range.src_max;
  range.dst_min = 0;
  range.dst_max = limited_maximum<Dst>(full_scale_of(destination.bits_per_sample()));
  range.scale = source_scale(range);
  return range;
}

template <typename Dst, typename Src>
void SampleRange<Dst, Src>::check_bits_per_sample(std::int32_t bits) {
  full_scale_of(bits);
}

template <typename Dst, typename Src>
SampleRange<Dst, Src> SampleRange<Dst, Src>::with_dynamic_range(
    const DynamicRangeSettings& settings) const {
  SampleRange range = *this;
  if (is_window_set(settings.source_window)) {
    const double half = non_negative(settings.source_window) / 2.0;
    const double centre =
        (static_cast<double>(range.src_min) + static_cast<double>(range.src_max)) / 2.0;
    range.src_min = source_bound<Dst, Src>(centre - half);
    range.src_max = source_bound<Dst, Src>(centre + half);
    range.scale = source_scale(range);
  }
  if (is_level_set(settings.source_level)) {
    const double half =
        (static_cast<double>(range.src_max) - static_cast<double>(range.src_min)) / 2.0;
    range.src_min = source_bound<Dst, Src>(settings.source_level - half);
    range.src_max = source_bound<Dst, Src>(settings.source_level + half);
  }
  if (is_window_set(settings.destination_window)) {
    const double half = non_negative(static_cast<double>(settings.destination_window) - 1.0) / 2.0;
    const double centre =
        (static_cast<double>(range.dst_min) + static_cast<double>(range.dst_max)) / 2.0;
    range.dst_min = destination_bound<Dst>(centre - half);
    range.dst_max = destination_bound<Dst>(centre + half);
    range.scale = source_scale(range);
  }
  if (is_level_set(settings.destination_level)) {
    const Bound half = (range.dst_max - range.dst_min) / 2;
    range.dst_min = destination_bound<Dst>(settings.destination_level - static_cast<double>(half));
    range.dst_max = destination_bound<Dst>(settings.destination_level + static_cast<double>(half));
  }
  return range;
}

template struct SampleRange<std::uint8_t, std::uint8_t>;
template struct SampleRange<std::uint8_t, std::uint16_t>;
template struct SampleRange<std::uint8_t, float>;
template struct SampleRange<std::uint16_t, std::uint16_t>;
template struct SampleRange<float, float>;

}  // namespace Orvex
