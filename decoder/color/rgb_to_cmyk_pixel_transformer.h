// Converts RGB samples to CMYK with full grey-component replacement.
#pragma once

#include <cstdint>
#include <memory>

#include "decoder/color/color_formula.h"
#include "decoder/color/image_transformer.h"
#include "decoder/color/pixel_operator.h"

namespace Orvex {
// With c = max - R, m = max - G, y = max - B and K = min(c, m, y): C = c - K,
// M = m - K, Y = y - K and K.
template <typename Dst, typename Src>
class RGBtoCMYKPixelTransformer : public PixelOperator<Dst, Src> {
  using Base = PixelOperator<Dst, Src>;

 public:
  using Value = typename Base::Value;
  static constexpr const char* kName = "RGBtoCMYKPixelTransformer";
  static constexpr std::int32_t kSourceColorSpace = COLORSPACE_RGB;
  static constexpr std::int32_t kDestinationColorSpace = COLORSPACE_CMYK;
  static constexpr std::int32_t kInputBands = 3;
  static constexpr std::int32_t kOutputBands = 4;

  // Throws Exception "RGBtoCMYKPixelTransformer: invalid colorspace provided" unless the
  // source is RGB and the destination CMYK.
  void prepare(const ImageBufferInfo& destination, const ImageBufferInfo& source) override {
    Base::prepare(destination, source);
    Base::require_colorspaces(kName, destination, kDestinationColorSpace, kOutputBands, source,
                              kSourceColorSpace, kInputBands);
  }

  // The formula in source units; full_scale is the source's maximum.
  static void compute(const Value* in, Value* out, std::int32_t /*bands*/, Value full_scale) {
    const Value c = full_scale - in[0];
    const Value m = full_scale - in[1];
    const Value y = full_scale - in[2];
    const Value k = min3(c, m, y);
    out[0] = Base::narrow(c - k);
    out[1] = Base::narrow(m - k);
    out[2] = Base::narrow(y - k);
    out[3] = Base::narrow(k);
  }
};

extern template class RGBtoCMYKPixelTransformer<std::uint8_t, std::uint8_t>;
extern template class RGBtoCMYKPixelTransformer<std::uint8_t, std::uint16_t>;
extern template class RGBtoCMYKPixelTransformer<std::uint8_t, float>;

struct RGBtoCMYKFactoryImp {
  static constexpr std::int32_t kSourceColorSpace = COLORSPACE_RGB;
  static constexpr std::int32_t kDestinationColorSpace = COLORSPACE_CMYK;
  // The transformer for an unsigned 8-bit destination and the given source
  // sample type, or null for a type without one.
  static std::unique_ptr<ImageTransformer> create(std::uint32_t source_sample_type);
};

}  // namespace Orvex
