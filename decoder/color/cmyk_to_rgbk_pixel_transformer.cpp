// Converts CMYK samples to RGBK: half-strength colours plus the grey component.
#include "decoder/color/cmyk_to_rgbk_pixel_transformer.h"

#include "decoder/color/color_space_transformer.h"

namespace Orvex {

template class CMYKtoRGBKPixelTransformer<std::uint8_t, std::uint8_t>;
template class CMYKtoRGBKPixelTransformer<std::uint8_t, std::uint16_t>;
template class CMYKtoRGBKPixelTransformer<std::uint8_t, float>;

std::unique_ptr<ImageTransformer> CMYKtoRGBKFactoryImp::create(std::uint32_t source_sample_type) {
  return make_color_space_transformer<CMYKtoRGBKPixelTransformer>(source_sample_type);
}

}  // namespace Orvex
