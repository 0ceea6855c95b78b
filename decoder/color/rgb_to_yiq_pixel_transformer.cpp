// Converts RGB samples to YIQ, the coding colour space of colour images.
#include "decoder/color/rgb_to_yiq_pixel_transformer.h"

#include "decoder/color/color_space_transformer.h"

namespace Orvex {

template class RGBtoYIQPixelTransformer<std::uint8_t, std::uint8_t>;
template class RGBtoYIQPixelTransformer<std::uint8_t, std::uint16_t>;
template class RGBtoYIQPixelTransformer<std::uint8_t, float>;

std::unique_ptr<ImageTransformer> RGBtoYIQFactoryImp::create(std::uint32_t source_sample_type) {
  return make_color_space_transformer<RGBtoYIQPixelTransformer>(source_sample_type);
}

}  // namespace Orvex
