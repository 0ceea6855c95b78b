// The process-wide map from a pair of colour spaces to the factory of its transformer.
#pragma once

#include <memory>

#include "decoder/color/image_transformer.h"
#include "decoder/color/transformer_factory.h"
#include "decoder/image/image_buffer_info.h"

namespace Orvex {

// Registers one factory of each standard conversion under its "%d.to.%d" key
// (source code first) and installs the identity factory. Repeating it
// replaces every factory by an equal new one and destroys the old ones.
void register_standard_factories();

// Stores factory under its key, destroying a factory stored there before.
void register_factory(std::unique_ptr<TransformerFactory> factory);

// Replaces (and destroys) the identity factory.
void set_identity_factory(std::unique_ptr<TransformerFactory> factory);

// A new transformer from source to destination, or null. Without a factory
// for the pair, equal colour spaces and a Grayscale destination fed from YIQ
// or YIQK fall back to the identity factory.
std::unique_ptr<ImageTransformer> find_transformer(const ImageBufferInfo& destination,
                                                   const ImageBufferInfo& source);

}  // namespace Orvex
