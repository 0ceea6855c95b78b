// Every pixel operator family, for tests that run over all of them.
#pragma once

#include <cstdint>

#include "decoder/color/pixel_transformers.h"

namespace Orvex::testing_support {

// Calls visit.template operator()<Family>(source code, destination code) for
// the ten colour-space operators, then for the copier with the pairs given.
template <typename Visitor>
void for_each_operator(Visitor&& visit) {
  visit.template operator()<CMYKtoRGBPixelTransformer>(COLORSPACE_CMYK, COLORSPACE_RGB);
  visit.template operator()<CMYKtoRGBKPixelTransformer>(COLORSPACE_CMYK, COLORSPACE_RGBK);
  visit.template operator()<RGBtoCMYKPixelTransformer>(COLORSPACE_RGB, COLORSPACE_CMYK);
  visit.template operator()<RGBtoGrayscalePixelTransformer>(COLORSPACE_RGB, COLORSPACE_GRAYSCALE);
  visit.template operator()<YIQtoRGBPixelTransformer>(COLORSPACE_YIQ, COLORSPACE_RGB);
  visit.template operator()<RGBtoYIQPixelTransformer>(COLORSPACE_RGB, COLORSPACE_YIQ);
  visit.template operator()<CMYKtoYIQKPixelTransformer>(COLORSPACE_CMYK, COLORSPACE_YIQK);
  visit.template operator()<YIQKtoCMYKPixelTransformer>(COLORSPACE_YIQK, COLORSPACE_CMYK);
  visit.template operator()<YIQKtoRGBPixelTransformer>(COLORSPACE_YIQK, COLORSPACE_RGB);
  visit.template operator()<GrayscaleToRGBPixelTransformer>(COLORSPACE_GRAYSCALE, COLORSPACE_RGB);
  visit.template operator()<PixelCopier>(COLORSPACE_RGB, COLORSPACE_RGB);
  visit.template operator()<PixelCopier>(COLORSPACE_GRAYSCALE, COLORSPACE_GRAYSCALE);
  visit.template operator()<PixelCopier>(COLORSPACE_YIQ, COLORSPACE_GRAYSCALE);
  visit.template operator()<PixelCopier>(COLORSPACE_YIQK, COLORSPACE_GRAYSCALE);
  visit.template operator()<PixelCopier>(COLORSPACE_CMYK, COLORSPACE_CMYK);
}

}  // namespace Orvex::testing_support
