// Converts YIQK samples to RGB: the output of every four-band decode.
#include "decoder/color/yiqk_to_rgb_pixel_transformer.h"

#include "decoder/color/color_space_transformer.h"

namespace Orvex {

template class YIQKtoRGBPixelTransformer<std::uint8_t, std::uint8_t>;
template class YIQKtoRGBPixelTransformer<std::uint8_t, std::uint16_t>;
template class YIQKtoRGBPixelTransformer<std::uint8_t, float>;

std::unique_ptr<ImageTransformer> YIQKtoRGBFactoryImp::create(std::uint32_t source_sample_type) {
  return make_color_space_transformer<YIQKtoRGBPixelTransformer>(source_sample_type);
}

}  // namespace Orvex
