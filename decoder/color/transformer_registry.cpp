// The process-wide map from a pair of colour spaces to the factory of its transformer.
#include "decoder/color/transformer_registry.h"

#include <map>
#include <string>

#include "decoder/color/color_space_transformer.h"
#include "decoder/color/pixel_transformers.h"
#include "decoder/foundation/message_format.h"

namespace Orvex {

// The implementation behind the registry's factory of one operator: its
// colour spaces, and its transformer for an unsigned 8-bit destination and
// each source sample type (null for a type without one).
template <const auto& kOperator>
struct FactoryImp {
  static constexpr std::int32_t kSourceColorSpace = kOperator.traits.source_colorspace;
  static constexpr std::int32_t kDestinationColorSpace = kOperator.traits.destination_colorspace;
  static std::unique_ptr<ImageTransformer> create(std::uint32_t source_sample_type) {
    using U8 = std::uint8_t;
    switch (source_sample_type) {
      case SAMPLE_UCHAR:
        return std::make_unique<ColorSpaceTransformer<PixelTransformer<kOperator, U8, U8>>>();
      case SAMPLE_USHORT:
        return std::make_unique<
            ColorSpaceTransformer<PixelTransformer<kOperator, U8, std::uint16_t>>>();
      case SAMPLE_FLOAT:
        return std::make_unique<ColorSpaceTransformer<PixelTransformer<kOperator, U8, float>>>();
      default:
        return nullptr;
    }
  }
};

using CMYKtoRGBFactoryImp = FactoryImp<kCmykToRgb>;
using CMYKtoRGBKFactoryImp = FactoryImp<kCmykToRgbk>;
using RGBtoCMYKFactoryImp = FactoryImp<kRgbToCmyk>;
using RGBtoGrayscaleFactoryImp = FactoryImp<kRgbToGrayscale>;
using YIQtoRGBFactoryImp = FactoryImp<kYiqToRgb>;
using RGBtoYIQFactoryImp = FactoryImp<kRgbToYiq>;
using CMYKtoYIQKFactoryImp = FactoryImp<kCmykToYiqk>;
using YIQKtoCMYKFactoryImp = FactoryImp<kYiqkToCmyk>;
using YIQKtoRGBFactoryImp = FactoryImp<kYiqkToRgb>;
using GrayscaleToRGBFactoryImp = FactoryImp<kGrayscaleToRgb>;
// The fallback of equal colour spaces and of grey from luminance; it is never
// registered under a key.
using IdentityImp = FactoryImp<kCopy>;

namespace {

// Both are created on first use. Callers hold the plug-in lock, so the
// registry needs no lock of its own.
std::map<std::string, std::unique_ptr<TransformerFactory>>& registry() {
  static std::map<std::string, std::unique_ptr<TransformerFactory>> factories;
  return factories;
}

std::unique_ptr<TransformerFactory>& identity_factory() {
  static std::unique_ptr<TransformerFactory> factory;
  return factory;
}

std::string key_of(std::int32_t source_code, std::int32_t destination_code) {
  return format_message("%d.to.%d", {source_code, destination_code});
}

template <typename Imp>
void register_slim_factory() {
  register_factory(std::make_unique<SlimColorSpaceTransformerFactory<Imp>>());
}

}  // namespace

void register_standard_factories() {
  register_slim_factory<CMYKtoRGBFactoryImp>();
  register_slim_factory<CMYKtoRGBKFactoryImp>();
  register_slim_factory<RGBtoCMYKFactoryImp>();
  register_slim_factory<RGBtoGrayscaleFactoryImp>();
  register_slim_factory<YIQtoRGBFactoryImp>();
  register_slim_factory<RGBtoYIQFactoryImp>();
  register_slim_factory<CMYKtoYIQKFactoryImp>();
  register_slim_factory<YIQKtoCMYKFactoryImp>();
  register_slim_factory<YIQKtoRGBFactoryImp>();
  register_slim_factory<GrayscaleToRGBFactoryImp>();
  set_identity_factory(std::make_unique<SlimColorSpaceTransformerFactory<IdentityImp>>());
}

void register_factory(std::unique_ptr<TransformerFactory> factory) {
  if (!factory) return;
  const std::string key = key_of(factory->source_colorspace(), factory->destination_colorspace());
  registry()[key] = std::move(factory);
}

void set_identity_factory(std::unique_ptr<TransformerFactory> factory) {
  identity_factory() = std::move(factory);
}

std::unique_ptr<ImageTransformer> find_transformer(const ImageBufferInfo& destination,
                                                   const ImageBufferInfo& source) {
  const auto& factories = registry();
  const auto found = factories.find(key_of(source.colorspace(), destination.colorspace()));
  if (found != factories.end()) return found->second->create(destination, source);
  const bool grey_from_luminance =
      destination.colorspace() == COLORSPACE_GRAYSCALE &&
      (source.colorspace() == COLORSPACE_YIQ || source.colorspace() == COLORSPACE_YIQK);
  const bool same_space = destination.colorspace() == source.colorspace();
  if ((same_space || grey_from_luminance) && identity_factory())
    return identity_factory()->create(destination, source);
  return nullptr;
}

}  // namespace Orvex
