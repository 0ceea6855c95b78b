// Converts YIQK samples back to CMYK.
#include "decoder/color/yiqk_to_cmyk_pixel_transformer.h"

#include "decoder/color/color_space_transformer.h"

namespace Orvex {

// The header declares these three extern, so a program using them needs their one explicit
// definition here to link.
template class YIQKtoCMYKPixelTransformer<std::uint8_t, std::uint8_t>;
template class YIQKtoCMYKPixelTransformer<std::uint8_t, std::uint16_t>;
template class YIQKtoCMYKPixelTransformer<std::uint8_t, float>;

std::unique_ptr<ImageTransformer> YIQKtoCMYKFactoryImp::create(std::uint32_t source_sample_type) {
  // The template itself is passed because the source type is known only at run time.
  return make_color_space_transformer<YIQKtoCMYKPixelTransformer>(source_sample_type);
}

}  // namespace Orvex
