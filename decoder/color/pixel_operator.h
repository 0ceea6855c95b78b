// Base of the pixel operators: the layout checks and the range state of one conversion.
#pragma once

#include <cstdint>
#include <type_traits>

#include "decoder/color/sample_range.h"
#include "decoder/foundation/exception.h"
#include "decoder/image/image_buffer_info.h"
#include "decoder/image/saturate_sample.h"

namespace Orvex {

// A pixel operator holds the colour formula of one pair of colour spaces (as a
// static compute() in the derived class, so that conversion loops call it
// without a virtual call) and the range state that prepare() derives from the
// two layouts.
template <typename Dst, typename Src>
class PixelOperator {
 public:
  using Destination = Dst;
  using Source = Src;
  using Range = SampleRange<Dst, Src>;
  // Source samples are computed with as floats for float sources and as
  // 32-bit integers for integer ones.
  using Value = typename Range::Value;

  PixelOperator() = default;
  PixelOperator(const PixelOperator&) = default;
  PixelOperator& operator=(const PixelOperator&) = default;
  virtual ~PixelOperator() = default;

  // Checks the sample sizes of the two layouts and sets the range state.
  // Throws Exception "PixelOperator: source buffer properties mismatch" or
  // "PixelOperator: destination buffer properties mismatch", and
  // InvalidArgumentException "Attempt to set range with min > max.".
  virtual void prepare(const ImageBufferInfo& destination, const ImageBufferInfo& source) {
    if (source.bytes_per_sample() != static_cast<std::int32_t>(sizeof(Src)))
      throw Exception("PixelOperator: source buffer properties mismatch");
    Range::check_bits_per_sample(source.bits_per_sample());
    if (destination.bytes_per_sample() != static_cast<std::int32_t>(sizeof(Dst)))
      throw Exception("PixelOperator: destination buffer properties mismatch");
    range_ = Range::for_layouts(destination, source);
  }

  const Range& range() const { return range_; }

  // The intermediate result of a formula in the source type: integers are
  // limited to the type's range (truncated toward zero), floats are kept.
  template <typename V>
  static Value narrow(V value) {
    if constexpr (std::is_floating_point_v<Src>)
      return static_cast<Value>(value);
    else
      return static_cast<Value>(saturate_sample<Src>(value));
  }

 private:
  Range range_;
};

// Throws Exception "<name>: invalid colorspace provided" unless the layouts
// have the given colour spaces and at least the bands the formula reads and
// writes.
void require_colorspaces(const char* name, const ImageBufferInfo& destination,
                         std::int32_t destination_code, std::int32_t destination_bands,
                         const ImageBufferInfo& source, std::int32_t source_code,
                         std::int32_t source_bands);

// Throws Exception "PixelCopier: incompatible source and destination
// colorspace" unless the colour spaces and band counts are equal, or the
// destination is Grayscale and the source Grayscale, YIQ or YIQK with at
// least as many bands.
void require_copyable(const ImageBufferInfo& destination, const ImageBufferInfo& source);

}  // namespace Orvex
