// Converts YIQ samples to RGB: the output of every colour decode.
#pragma once

#include <cstdint>
#include <memory>

#include "decoder/color/color_formula.h"
#include "decoder/color/image_transformer.h"
#include "decoder/color/pixel_operator.h"
#include "decoder/color/yiq_coefficients.h"

namespace Orvex {
// R, G, B = Y + i * I + q * Q with the rows of the YIQ-to-RGB matrix.
template <typename Dst, typename Src>
class YIQtoRGBPixelTransformer : public PixelOperator<Dst, Src> {
  using Base = PixelOperator<Dst, Src>;

 public:
  using Value = typename Base::Value;
  static constexpr const char* kName = "YIQtoRGBPixelTransformer";
  static constexpr std::int32_t kSourceColorSpace = COLORSPACE_YIQ;
  static constexpr std::int32_t kDestinationColorSpace = COLORSPACE_RGB;
  static constexpr std::int32_t kInputBands = 3;
  static constexpr std::int32_t kOutputBands = 3;

  // Throws Exception "YIQtoRGBPixelTransformer: invalid colorspace provided" unless the
  // source is YIQ and the destination RGB.
  void prepare(const ImageBufferInfo& destination, const ImageBufferInfo& source) override {
    Base::prepare(destination, source);
    Base::require_colorspaces(kName, destination, kDestinationColorSpace, kOutputBands, source,
                              kSourceColorSpace, kInputBands);
  }

  // The formula in source units; full_scale is the source's maximum.
  static void compute(const Value* in, Value* out, std::int32_t /*bands*/, Value full_scale) {
    (void)full_scale;
    out[0] = Base::narrow(in[0] + kYiqToRed.i * in[1] + kYiqToRed.q * in[2]);
    out[1] = Base::narrow(in[0] + kYiqToGreen.i * in[1] + kYiqToGreen.q * in[2]);
    out[2] = Base::narrow(in[0] + kYiqToBlue.i * in[1] + kYiqToBlue.q * in[2]);
  }
};

extern template class YIQtoRGBPixelTransformer<std::uint8_t, std::uint8_t>;
extern template class YIQtoRGBPixelTransformer<std::uint8_t, std::uint16_t>;
extern template class YIQtoRGBPixelTransformer<std::uint8_t, float>;

struct YIQtoRGBFactoryImp {
  static constexpr std::int32_t kSourceColorSpace = COLORSPACE_YIQ;
  static constexpr std::int32_t kDestinationColorSpace = COLORSPACE_RGB;
  // The transformer for an unsigned 8-bit destination and the given source
  // sample type, or null for a type without one.
  static std::unique_ptr<ImageTransformer> create(std::uint32_t source_sample_type);
};

}  // namespace Orvex
