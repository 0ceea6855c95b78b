// Converts grey samples to RGB: three equal bands.
#pragma once

#include <cstdint>
#include <memory>

#include "decoder/color/color_formula.h"
#include "decoder/color/image_transformer.h"
#include "decoder/color/pixel_operator.h"

namespace Orvex {
// R = G = B = the grey value.
template <typename Dst, typename Src>
class GrayscaleToRGBPixelTransformer : public PixelOperator<Dst, Src> {
  using Base = PixelOperator<Dst, Src>;

 public:
  using Value = typename Base::Value;
  static constexpr const char* kName = "GrayscaleToRGBPixelTransformer";
  static constexpr std::int32_t kSourceColorSpace = COLORSPACE_GRAYSCALE;
  static constexpr std::int32_t kDestinationColorSpace = COLORSPACE_RGB;
  static constexpr std::int32_t kInputBands = 1;
  static constexpr std::int32_t kOutputBands = 3;

  // Throws Exception "GrayscaleToRGBPixelTransformer: invalid colorspace provided" unless the
  // source is Grayscale and the destination RGB.
  void prepare(const ImageBufferInfo& destination, const ImageBufferInfo& source) override {
    Base::prepare(destination, source);
    Base::require_colorspaces(kName, destination, kDestinationColorSpace, kOutputBands, source,
                              kSourceColorSpace, kInputBands);
  }

  // The formula in source units; full_scale is the source's maximum.
  static void compute(const Value* in, Value* out, std::int32_t /*bands*/, Value full_scale) {
    (void)full_scale;
    out[0] = in[0];
    out[1] = in[0];
    out[2] = in[0];
  }
};

extern template class GrayscaleToRGBPixelTransformer<std::uint8_t, std::uint8_t>;
extern template class GrayscaleToRGBPixelTransformer<std::uint8_t, std::uint16_t>;
extern template class GrayscaleToRGBPixelTransformer<std::uint8_t, float>;

struct GrayscaleToRGBFactoryImp {
  static constexpr std::int32_t kSourceColorSpace = COLORSPACE_GRAYSCALE;
  static constexpr std::int32_t kDestinationColorSpace = COLORSPACE_RGB;
  // The transformer for an unsigned 8-bit destination and the given source
  // sample type, or null for a type without one.
  static std::unique_ptr<ImageTransformer> create(std::uint32_t source_sample_type);
};

}  // namespace Orvex
