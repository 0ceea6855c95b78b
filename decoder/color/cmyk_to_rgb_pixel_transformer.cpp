// Converts CMYK samples to RGB by averaging a subtractive and a half-strength mapping.
#include "decoder/color/cmyk_to_rgb_pixel_transformer.h"

#include "decoder/color/color_space_transformer.h"

namespace Orvex {

template class CMYKtoRGBPixelTransformer<std::uint8_t, std::uint8_t>;
template class CMYKtoRGBPixelTransformer<std::uint8_t, std::uint16_t>;
template class CMYKtoRGBPixelTransformer<std::uint8_t, float>;

std::unique_ptr<ImageTransformer> CMYKtoRGBFactoryImp::create(std::uint32_t source_sample_type) {
  return make_color_space_transformer<CMYKtoRGBPixelTransformer>(source_sample_type);
}

}  // namespace Orvex
