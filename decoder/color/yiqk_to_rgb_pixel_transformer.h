// Converts YIQK samples to RGB: the output of every four-band decode.
#pragma once

#include <cstdint>
#include <memory>

#include "decoder/color/cmyk_to_rgb_pixel_transformer.h"
#include "decoder/color/color_formula.h"
#include "decoder/color/image_transformer.h"
#include "decoder/color/pixel_operator.h"
#include "decoder/color/yiqk_to_cmyk_pixel_transformer.h"

namespace Orvex {
// YIQKtoCMYKPixelTransformer followed by CMYKtoRGBPixelTransformer. The CMYK
// values between them stay in the source's units: floats pass unrounded (they
// lie in 0 .. 2 max by construction), integer sources pass limited to the
// source type. The range mapping is applied once, to R, G and B.
template <typename Dst, typename Src>
class YIQKtoRGBPixelTransformer : public PixelOperator<Dst, Src> {
  using Base = PixelOperator<Dst, Src>;

 public:
  using Value = typename Base::Value;
  static constexpr const char* kName = "YIQKtoRGBPixelTransformer";
  static constexpr std::int32_t kSourceColorSpace = COLORSPACE_YIQK;
  static constexpr std::int32_t kDestinationColorSpace = COLORSPACE_RGB;
  static constexpr std::int32_t kInputBands = 4;
  static constexpr std::int32_t kOutputBands = 3;

  // Throws Exception "YIQKtoRGBPixelTransformer: invalid colorspace provided" unless the
  // source is YIQK and the destination RGB.
  void prepare(const ImageBufferInfo& destination, const ImageBufferInfo& source) override {
    Base::prepare(destination, source);
    Base::require_colorspaces(kName, destination, kDestinationColorSpace, kOutputBands, source,
                              kSourceColorSpace, kInputBands);
  }

  // The formula in source units; full_scale is the source's maximum.
  static void compute(const Value* in, Value* out, std::int32_t /*bands*/, Value full_scale) {
    Value cmyk[4];
    YIQKtoCMYKPixelTransformer<Dst, Src>::compute(in, cmyk, 4, full_scale);
    CMYKtoRGBPixelTransformer<Dst, Src>::compute(cmyk, out, 3, full_scale);
  }
};

extern template class YIQKtoRGBPixelTransformer<std::uint8_t, std::uint8_t>;
extern template class YIQKtoRGBPixelTransformer<std::uint8_t, std::uint16_t>;
extern template class YIQKtoRGBPixelTransformer<std::uint8_t, float>;

struct YIQKtoRGBFactoryImp {
  static constexpr std::int32_t kSourceColorSpace = COLORSPACE_YIQK;
  static constexpr std::int32_t kDestinationColorSpace = COLORSPACE_RGB;
  // The transformer for an unsigned 8-bit destination and the given source
  // sample type, or null for a type without one.
  static std::unique_ptr<ImageTransformer> create(std::uint32_t source_sample_type);
};

}  // namespace Orvex
