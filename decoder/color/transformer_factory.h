// The factories of the transformer registry: one per pair of colour spaces.
#pragma once

#include <cstdint>
#include <memory>

#include "decoder/color/image_transformer.h"
#include "decoder/image/image_buffer_info.h"

namespace Orvex {

class TransformerFactory {
 public:
  TransformerFactory() = default;
  TransformerFactory(const TransformerFactory&) = delete;
  TransformerFactory& operator=(const TransformerFactory&) = delete;
  virtual ~TransformerFactory();

  virtual std::int32_t destination_colorspace() const = 0;
  virtual std::int32_t source_colorspace() const = 0;
  // A new transformer from source to destination, or null: every factory
  // needs an unsigned 8-bit destination and an unsigned 8-bit, unsigned 16-bit
  // or float source.
  virtual std::unique_ptr<ImageTransformer> create(const ImageBufferInfo& destination,
                                                   const ImageBufferInfo& source) const = 0;
};

using ColorSpaceTransformerFactory = TransformerFactory;

// The stateless factory of one implementation: Imp names the two colour-space
// codes and creates the transformer for a source sample type.
template <typename Imp>
class SlimColorSpaceTransformerFactory final : public ColorSpaceTransformerFactory {
 public:
  std::int32_t destination_colorspace() const override { return Imp::kDestinationColorSpace; }
  std::int32_t source_colorspace() const override { return Imp::kSourceColorSpace; }
  std::unique_ptr<ImageTransformer> create(const ImageBufferInfo& destination,
                                           const ImageBufferInfo& source) const override {
    if (destination.sample_type() != SAMPLE_UCHAR) return nullptr;
    return Imp::create(source.sample_type());
  }
};

}  // namespace Orvex
