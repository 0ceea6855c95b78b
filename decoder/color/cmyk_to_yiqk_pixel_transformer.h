// Converts CMYK samples to YIQK, the coding colour space of four-band images.
#pragma once

#include <cstdint>
#include <memory>

#include "decoder/color/color_formula.h"
#include "decoder/color/image_transformer.h"
#include "decoder/color/pixel_operator.h"

namespace Orvex {
// Y, I, Q are the YIQ of the half-strength RGB (max - (X + K) / 2), so that
// Y = max - K/2 - 0.15 C - 0.3 M - 0.05 Y, I = 0.16 Y + 0.14 M - 0.3 C and
// Q = 0.265 M - 0.105 C - 0.16 Y; the fourth band is min(C, M, Y), from which
// YIQKtoCMYKPixelTransformer recovers C, M, Y and K.
template <typename Dst, typename Src>
class CMYKtoYIQKPixelTransformer : public PixelOperator<Dst, Src> {
  using Base = PixelOperator<Dst, Src>;

 public:
  using Value = typename Base::Value;
  static constexpr const char* kName = "CMYKtoYIQKPixelTransformer";
  static constexpr std::int32_t kSourceColorSpace = COLORSPACE_CMYK;
  static constexpr std::int32_t kDestinationColorSpace = COLORSPACE_YIQK;
  static constexpr std::int32_t kInputBands = 4;
  static constexpr std::int32_t kOutputBands = 4;

  // Throws Exception "CMYKtoYIQKPixelTransformer: invalid colorspace provided" unless the
  // source is CMYK and the destination YIQK.
  void prepare(const ImageBufferInfo& destination, const ImageBufferInfo& source) override {
    Base::prepare(destination, source);
    Base::require_colorspaces(kName, destination, kDestinationColorSpace, kOutputBands, source,
                              kSourceColorSpace, kInputBands);
  }

  // The formula in source units; full_scale is the source's maximum.
  static void compute(const Value* in, Value* out, std::int32_t /*bands*/, Value full_scale) {
    const Value c = in[0];
    const Value m = in[1];
    const Value y = in[2];
    const Value k = in[3];
    out[0] = Base::narrow(full_scale - halve(k) - 0.15f * c - 0.3f * m - 0.05f * y);
    out[1] = Base::narrow(0.16f * y + 0.14f * m - 0.3f * c);
    out[2] = Base::narrow(0.265f * m - 0.105f * c - 0.16f * y);
    out[3] = Base::narrow(min3(c, m, y));
  }
};

extern template class CMYKtoYIQKPixelTransformer<std::uint8_t, std::uint8_t>;
extern template class CMYKtoYIQKPixelTransformer<std::uint8_t, std::uint16_t>;
extern template class CMYKtoYIQKPixelTransformer<std::uint8_t, float>;

struct CMYKtoYIQKFactoryImp {
  static constexpr std::int32_t kSourceColorSpace = COLORSPACE_CMYK;
  static constexpr std::int32_t kDestinationColorSpace = COLORSPACE_YIQK;
  // The transformer for an unsigned 8-bit destination and the given source
  // sample type, or null for a type without one.
  static std::unique_ptr<ImageTransformer> create(std::uint32_t source_sample_type);
};

}  // namespace Orvex
