// Conversion of one pixel into another pixel's layout and dynamic range.
#pragma once

#include "decoder/image/pixel.h"

namespace Orvex {

// Converts source into destination's layout and dynamic range through a colour
// transformer of the registry; the image buffer converts its background with
// it. A destination without samples gets zeroed ones first, and a source
// without samples converts as zeros. Throws Exception "Cannot find transformer
// for %s to %s" (the two colour-space names) when the registry has none, and
// InvalidArgumentException when a layout's band map reaches outside its
// pixel's samples.
void convert_pixel(const Pixel& source, Pixel& destination);

}  // namespace Orvex
