// Converts CMYK samples to RGB by averaging a subtractive and a half-strength mapping.
#pragma once

#include <cstdint>
#include <memory>

#include "decoder/color/color_formula.h"
#include "decoder/color/image_transformer.h"
#include "decoder/color/pixel_operator.h"

namespace Orvex {
// R, G, B are the averages of max - (K + d * X) and max - (K + X) / 2 for X =
// C, M, Y, where d = 1 - K/max takes the integer quotient K/max; each term is
// limited to the source type first (integer sources).
template <typename Dst, typename Src>
class CMYKtoRGBPixelTransformer : public PixelOperator<Dst, Src> {
  using Base = PixelOperator<Dst, Src>;

 public:
  using Value = typename Base::Value;
  static constexpr const char* kName = "CMYKtoRGBPixelTransformer";
  static constexpr std::int32_t kSourceColorSpace = COLORSPACE_CMYK;
  static constexpr std::int32_t kDestinationColorSpace = COLORSPACE_RGB;
  static constexpr std::int32_t kInputBands = 4;
  static constexpr std::int32_t kOutputBands = 3;

  // Throws Exception "CMYKtoRGBPixelTransformer: invalid colorspace provided" unless the
  // source is CMYK and the destination RGB.
  void prepare(const ImageBufferInfo& destination, const ImageBufferInfo& source) override {
    Base::prepare(destination, source);
    Base::require_colorspaces(kName, destination, kDestinationColorSpace, kOutputBands, source,
                              kSourceColorSpace, kInputBands);
  }

  // The formula in source units; full_scale is the source's maximum.
  static void compute(const Value* in, Value* out, std::int32_t /*bands*/, Value full_scale) {
    const Value k = in[3];
    // d is 1 - K/max with an integer quotient: 1 below full black, 0 at it.
    const Value d = Value(1) - quotient(k, full_scale);
    ORVEX_UNROLL_BANDS
    for (int b = 0; b < 3; ++b) {
      const Value subtractive = Base::narrow(full_scale - (k + d * in[b]));
      const Value half_strength = Base::narrow(full_scale - halve(k + in[b]));
      out[b] = Base::narrow(halve(subtractive + half_strength));
    }
  }
};

extern template class CMYKtoRGBPixelTransformer<std::uint8_t, std::uint8_t>;
extern template class CMYKtoRGBPixelTransformer<std::uint8_t, std::uint16_t>;
extern template class CMYKtoRGBPixelTransformer<std::uint8_t, float>;

struct CMYKtoRGBFactoryImp {
  static constexpr std::int32_t kSourceColorSpace = COLORSPACE_CMYK;
  static constexpr std::int32_t kDestinationColorSpace = COLORSPACE_RGB;
  // The transformer for an unsigned 8-bit destination and the given source
  // sample type, or null for a type without one.
  static std::unique_ptr<ImageTransformer> create(std::uint32_t source_sample_type);
};

}  // namespace Orvex
