// Converts RGB samples to CMYK with full grey-component replacement.
#include "decoder/color/rgb_to_cmyk_pixel_transformer.h"

#include "decoder/color/color_space_transformer.h"

namespace Orvex {

template class RGBtoCMYKPixelTransformer<std::uint8_t, std::uint8_t>;
template class RGBtoCMYKPixelTransformer<std::uint8_t, std::uint16_t>;
template class RGBtoCMYKPixelTransformer<std::uint8_t, float>;

std::unique_ptr<ImageTransformer> RGBtoCMYKFactoryImp::create(std::uint32_t source_sample_type) {
  return make_color_space_transformer<RGBtoCMYKPixelTransformer>(source_sample_type);
}

}  // namespace Orvex
