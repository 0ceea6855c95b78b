// Converts YIQ samples to RGB: the output of every colour decode.
#include "decoder/color/yiq_to_rgb_pixel_transformer.h"

#include "decoder/color/color_space_transformer.h"

namespace Orvex {

template class YIQtoRGBPixelTransformer<std::uint8_t, std::uint8_t>;
template class YIQtoRGBPixelTransformer<std::uint8_t, std::uint16_t>;
template class YIQtoRGBPixelTransformer<std::uint8_t, float>;

std::unique_ptr<ImageTransformer> YIQtoRGBFactoryImp::create(std::uint32_t source_sample_type) {
  return make_color_space_transformer<YIQtoRGBPixelTransformer>(source_sample_type);
}

}  // namespace Orvex
