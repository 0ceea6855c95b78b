// Converts CMYK samples to YIQK, the coding colour space of four-band images.
#include "decoder/color/cmyk_to_yiqk_pixel_transformer.h"

#include "decoder/color/color_space_transformer.h"

namespace Orvex {

template class CMYKtoYIQKPixelTransformer<std::uint8_t, std::uint8_t>;
template class CMYKtoYIQKPixelTransformer<std::uint8_t, std::uint16_t>;
template class CMYKtoYIQKPixelTransformer<std::uint8_t, float>;

std::unique_ptr<ImageTransformer> CMYKtoYIQKFactoryImp::create(std::uint32_t source_sample_type) {
  return make_color_space_transformer<CMYKtoYIQKPixelTransformer>(source_sample_type);
}

}  // namespace Orvex
