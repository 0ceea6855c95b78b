// The factories of the transformer registry: one per pair of colour spaces.
#include "decoder/color/transformer_factory.h"

namespace Orvex {

TransformerFactory::~TransformerFactory() = default;

}  // namespace Orvex
