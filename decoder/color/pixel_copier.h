// Copies samples band by band between equal colour spaces, mapping their range.
#pragma once

#include <cstdint>
#include <memory>

#include "decoder/color/color_formula.h"
#include "decoder/color/image_transformer.h"
#include "decoder/color/pixel_operator.h"

namespace Orvex {

// Each destination band comes from the source band of the same position. A
// Grayscale destination also accepts a YIQ or YIQK source and takes its first
// band, Y: the luminance is the grey picture.
template <typename Dst, typename Src>
class PixelCopier : public PixelOperator<Dst, Src> {
  using Base = PixelOperator<Dst, Src>;

 public:
  using Value = typename Base::Value;
  static constexpr const char* kName = "PixelCopier";
  // As many bands as the destination has.
  static constexpr std::int32_t kInputBands = 0;
  static constexpr std::int32_t kOutputBands = 0;

  // Throws Exception "PixelCopier: incompatible source and destination
  // colorspace" unless the colour spaces and band counts are equal, or the
  // destination is Grayscale and the source Grayscale, YIQ or YIQK with at
  // least as many bands.
  void prepare(const ImageBufferInfo& destination, const ImageBufferInfo& source) override;

  static void compute(const Value* in, Value* out, std::int32_t bands, Value /*full_scale*/) {
    ORVEX_UNROLL_BANDS
    for (std::int32_t b = 0; b < bands; ++b) out[b] = in[b];
  }
};

extern template class PixelCopier<std::uint8_t, std::uint8_t>;
extern template class PixelCopier<std::uint8_t, std::uint16_t>;
extern template class PixelCopier<std::uint8_t, float>;

// The fallback factory of equal colour spaces and of grey from luminance; it is
// never registered under a key.
struct IdentityImp {
  static constexpr std::int32_t kSourceColorSpace = -1;
  static constexpr std::int32_t kDestinationColorSpace = -1;
  static std::unique_ptr<ImageTransformer> create(std::uint32_t source_sample_type);
};

}  // namespace Orvex
