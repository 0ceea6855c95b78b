// Converts RGB samples to grey by their luminance.
#pragma once

#include <cstdint>
#include <memory>

#include "decoder/color/color_formula.h"
#include "decoder/color/image_transformer.h"
#include "decoder/color/pixel_operator.h"

namespace Orvex {
// 0.3 R + 0.6 G + 0.1 B with double-precision weights.
template <typename Dst, typename Src>
class RGBtoGrayscalePixelTransformer : public PixelOperator<Dst, Src> {
  using Base = PixelOperator<Dst, Src>;

 public:
  using Value = typename Base::Value;
  static constexpr const char* kName = "RGBtoGrayscalePixelTransformer";
  static constexpr std::int32_t kSourceColorSpace = COLORSPACE_RGB;
  static constexpr std::int32_t kDestinationColorSpace = COLORSPACE_GRAYSCALE;
  static constexpr std::int32_t kInputBands = 3;
  static constexpr std::int32_t kOutputBands = 1;

  // Throws Exception "RGBtoGrayscalePixelTransformer: invalid colorspace provided" unless the
  // source is RGB and the destination Grayscale.
  void prepare(const ImageBufferInfo& destination, const ImageBufferInfo& source) override {
    Base::prepare(destination, source);
    Base::require_colorspaces(kName, destination, kDestinationColorSpace, kOutputBands, source,
                              kSourceColorSpace, kInputBands);
  }

  // The formula in source units; full_scale is the source's maximum.
  static void compute(const Value* in, Value* out, std::int32_t /*bands*/, Value full_scale) {
    (void)full_scale;
    out[0] = Base::narrow(0.3 * in[0] + 0.6 * in[1] + 0.1 * in[2]);
  }
};

extern template class RGBtoGrayscalePixelTransformer<std::uint8_t, std::uint8_t>;
extern template class RGBtoGrayscalePixelTransformer<std::uint8_t, std::uint16_t>;
extern template class RGBtoGrayscalePixelTransformer<std::uint8_t, float>;

struct RGBtoGrayscaleFactoryImp {
  static constexpr std::int32_t kSourceColorSpace = COLORSPACE_RGB;
  static constexpr std::int32_t kDestinationColorSpace = COLORSPACE_GRAYSCALE;
  // The transformer for an unsigned 8-bit destination and the given source
  // sample type, or null for a type without one.
  static std::unique_ptr<ImageTransformer> create(std::uint32_t source_sample_type);
};

}  // namespace Orvex
