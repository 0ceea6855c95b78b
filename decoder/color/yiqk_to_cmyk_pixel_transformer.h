// Converts YIQK samples back to CMYK.
#pragma once

#include <cstdint>
#include <memory>

#include "decoder/color/color_formula.h"
#include "decoder/color/image_transformer.h"
#include "decoder/color/pixel_operator.h"
#include "decoder/color/yiq_coefficients.h"

namespace Orvex {
// c, m, y = max - (Y + i * I + q * Q), each bounded to 0..max, are the
// half-strength (C + K) / 2 of CMYKtoYIQKPixelTransformer. With u = 2 min(c,
// m, y) and k = min(u, max(K, 0)): C = 2c - (u - k), M, Y alike, K = u - k.
// For samples that CMYKtoYIQKPixelTransformer wrote this is its exact inverse.
// Intermediate values stay in the source's units (floats are not rounded).
template <typename Dst, typename Src>
class YIQKtoCMYKPixelTransformer : public PixelOperator<Dst, Src> {
  using Base = PixelOperator<Dst, Src>;

 public:
  using Value = typename Base::Value;
  static constexpr const char* kName = "YIQKtoCMYKPixelTransformer";
  static constexpr std::int32_t kSourceColorSpace = COLORSPACE_YIQK;
  static constexpr std::int32_t kDestinationColorSpace = COLORSPACE_CMYK;
  static constexpr std::int32_t kInputBands = 4;
  static constexpr std::int32_t kOutputBands = 4;

  // Throws Exception "YIQKtoCMYKPixelTransformer: invalid colorspace provided" unless the
  // source is YIQK and the destination CMYK.
  void prepare(const ImageBufferInfo& destination, const ImageBufferInfo& source) override {
    Base::prepare(destination, source);
    Base::require_colorspaces(kName, destination, kDestinationColorSpace, kOutputBands, source,
                              kSourceColorSpace, kInputBands);
  }

  // The formula in source units; full_scale is the source's maximum.
  static void compute(const Value* in, Value* out, std::int32_t /*bands*/, Value full_scale) {
    // Floats also for integer sources: only the four outputs are limited to the type.
    const float full = static_cast<float>(full_scale);
    const float c = bounded(full - (in[0] + kYiqToRed.i * in[1] + kYiqToRed.q * in[2]), full);
    const float m = bounded(full - (in[0] + kYiqToGreen.i * in[1] + kYiqToGreen.q * in[2]), full);
    const float y = bounded(full - (in[0] + kYiqToBlue.i * in[1] + kYiqToBlue.q * in[2]), full);
    const float u = 2.0f * min3(c, m, y);
    const float k = min2(u, max2(static_cast<float>(in[3]), 0.0f));
    const float grey = u - k;
    out[0] = Base::narrow(2.0f * c - grey);
    out[1] = Base::narrow(2.0f * m - grey);
    out[2] = Base::narrow(2.0f * y - grey);
    out[3] = Base::narrow(grey);
  }
};

extern template class YIQKtoCMYKPixelTransformer<std::uint8_t, std::uint8_t>;
extern template class YIQKtoCMYKPixelTransformer<std::uint8_t, std::uint16_t>;
extern template class YIQKtoCMYKPixelTransformer<std::uint8_t, float>;

struct YIQKtoCMYKFactoryImp {
  static constexpr std::int32_t kSourceColorSpace = COLORSPACE_YIQK;
  static constexpr std::int32_t kDestinationColorSpace = COLORSPACE_CMYK;
  // The transformer for an unsigned 8-bit destination and the given source
  // sample type, or null for a type without one.
  static std::unique_ptr<ImageTransformer> create(std::uint32_t source_sample_type);
};

}  // namespace Orvex
