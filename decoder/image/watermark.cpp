// A picture to be written over each strip of an image buffer.
#include "decoder/image/watermark.h"

namespace Orvex {

Watermark::~Watermark() = default;

}  // namespace Orvex
