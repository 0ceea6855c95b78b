// The interface of every colour transformer: bind a source and a destination, then transform.
#include "decoder/color/image_transformer.h"

namespace Orvex {

ImageTransformer::~ImageTransformer() = default;

}  // namespace Orvex
