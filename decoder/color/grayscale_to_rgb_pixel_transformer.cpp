// Converts grey samples to RGB: three equal bands.
#include "decoder/color/grayscale_to_rgb_pixel_transformer.h"

#include "decoder/color/color_space_transformer.h"

namespace Orvex {

// Instantiates the grey-to-RGB operator for 8-bit output from 8-bit, 16-bit and float samples,
// matching the header's extern declarations, and lets the factory pick one from a sample type
// known at run time.
template class GrayscaleToRGBPixelTransformer<std::uint8_t, std::uint8_t>;
template class GrayscaleToRGBPixelTransformer<std::uint8_t, std::uint16_t>;
template class GrayscaleToRGBPixelTransformer<std::uint8_t, float>;

std::unique_ptr<ImageTransformer> GrayscaleToRGBFactoryImp::create(
    std::uint32_t source_sample_type) {
  return make_color_space_transformer<GrayscaleToRGBPixelTransformer>(source_sample_type);
}

}  // namespace Orvex
