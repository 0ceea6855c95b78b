// Converts RGB samples to grey by their luminance.
#include "decoder/color/rgb_to_grayscale_pixel_transformer.h"

#include "decoder/color/color_space_transformer.h"

namespace Orvex {

// Emits the three instantiations the header declares extern, all with 8-bit destinations, and
// creates a transformer for a source sample type by passing the class template to
// make_color_space_transformer.
template class RGBtoGrayscalePixelTransformer<std::uint8_t, std::uint8_t>;
template class RGBtoGrayscalePixelTransformer<std::uint8_t, std::uint16_t>;
template class RGBtoGrayscalePixelTransformer<std::uint8_t, float>;

std::unique_ptr<ImageTransformer> RGBtoGrayscaleFactoryImp::create(
    std::uint32_t source_sample_type) {
  return make_color_space_transformer<RGBtoGrayscalePixelTransformer>(source_sample_type);
}

}  // namespace Orvex
