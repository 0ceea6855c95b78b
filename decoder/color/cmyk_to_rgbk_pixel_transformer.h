// Converts CMYK samples to RGBK: half-strength colours plus the grey component.
#pragma once

#include <cstdint>
#include <memory>

#include "decoder/color/color_formula.h"
#include "decoder/color/image_transformer.h"
#include "decoder/color/pixel_operator.h"

namespace Orvex {
// R = max - (C + K) / 2 (and G, B alike), K = min(C, M, Y).
template <typename Dst, typename Src>
class CMYKtoRGBKPixelTransformer : public PixelOperator<Dst, Src> {
  using Base = PixelOperator<Dst, Src>;

 public:
  using Value = typename Base::Value;
  static constexpr const char* kName = "CMYKtoRGBKPixelTransformer";
  static constexpr std::int32_t kSourceColorSpace = COLORSPACE_CMYK;
  static constexpr std::int32_t kDestinationColorSpace = COLORSPACE_RGBK;
  static constexpr std::int32_t kInputBands = 4;
  static constexpr std::int32_t kOutputBands = 4;

  // Throws Exception "CMYKtoRGBKPixelTransformer: invalid colorspace provided" unless the
  // source is CMYK and the destination RGBK.
  void prepare(const ImageBufferInfo& destination, const ImageBufferInfo& source) override {
    Base::prepare(destination, source);
    Base::require_colorspaces(kName, destination, kDestinationColorSpace, kOutputBands, source,
                              kSourceColorSpace, kInputBands);
  }

  // The formula in source units; full_scale is the source's maximum.
  static void compute(const Value* in, Value* out, std::int32_t /*bands*/, Value full_scale) {
    const Value k = in[3];
    ORVEX_UNROLL_BANDS
    for (int b = 0; b < 3; ++b) out[b] = Base::narrow(full_scale - halve(in[b] + k));
    out[3] = Base::narrow(min3(in[0], in[1], in[2]));
  }
};

extern template class CMYKtoRGBKPixelTransformer<std::uint8_t, std::uint8_t>;
extern template class CMYKtoRGBKPixelTransformer<std::uint8_t, std::uint16_t>;
extern template class CMYKtoRGBKPixelTransformer<std::uint8_t, float>;

struct CMYKtoRGBKFactoryImp {
  static constexpr std::int32_t kSourceColorSpace = COLORSPACE_CMYK;
  static constexpr std::int32_t kDestinationColorSpace = COLORSPACE_RGBK;
  // The transformer for an unsigned 8-bit destination and the given source
  // sample type, or null for a type without one.
  static std::unique_ptr<ImageTransformer> create(std::uint32_t source_sample_type);
};

}  // namespace Orvex
