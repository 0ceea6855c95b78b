// Converts RGB samples to YIQ, the coding colour space of colour images.
#pragma once

#include <cstdint>
#include <memory>

#include "decoder/color/color_formula.h"
#include "decoder/color/image_transformer.h"
#include "decoder/color/pixel_operator.h"

namespace Orvex {
// Y = 0.3 R + 0.6 G + 0.1 B, I = 0.6 R - 0.28 G - 0.32 B,
// Q = 0.21 R - 0.53 G + 0.32 B, with single-precision weights.
template <typename Dst, typename Src>
class RGBtoYIQPixelTransformer : public PixelOperator<Dst, Src> {
  using Base = PixelOperator<Dst, Src>;

 public:
  using Value = typename Base::Value;
  static constexpr const char* kName = "RGBtoYIQPixelTransformer";
  static constexpr std::int32_t kSourceColorSpace = COLORSPACE_RGB;
  static constexpr std::int32_t kDestinationColorSpace = COLORSPACE_YIQ;
  static constexpr std::int32_t kInputBands = 3;
  static constexpr std::int32_t kOutputBands = 3;

  // Throws Exception "RGBtoYIQPixelTransformer: invalid colorspace provided" unless the
  // source is RGB and the destination YIQ.
  void prepare(const ImageBufferInfo& destination, const ImageBufferInfo& source) override {
    Base::prepare(destination, source);
    Base::require_colorspaces(kName, destination, kDestinationColorSpace, kOutputBands, source,
                              kSourceColorSpace, kInputBands);
  }

  // The formula in source units; full_scale is the source's maximum.
  static void compute(const Value* in, Value* out, std::int32_t /*bands*/, Value full_scale) {
    (void)full_scale;
    out[0] = Base::narrow(0.3f * in[0] + 0.6f * in[1] + 0.1f * in[2]);
    out[1] = Base::narrow(0.6f * in[0] - 0.28f * in[1] - 0.32f * in[2]);
    out[2] = Base::narrow(0.21f * in[0] - 0.53f * in[1] + 0.32f * in[2]);
  }
};

extern template class RGBtoYIQPixelTransformer<std::uint8_t, std::uint8_t>;
extern template class RGBtoYIQPixelTransformer<std::uint8_t, std::uint16_t>;
extern template class RGBtoYIQPixelTransformer<std::uint8_t, float>;

struct RGBtoYIQFactoryImp {
  static constexpr std::int32_t kSourceColorSpace = COLORSPACE_RGB;
  static constexpr std::int32_t kDestinationColorSpace = COLORSPACE_YIQ;
  // The transformer for an unsigned 8-bit destination and the given source
  // sample type, or null for a type without one.
  static std::unique_ptr<ImageTransformer> create(std::uint32_t source_sample_type);
};

}  // namespace Orvex
