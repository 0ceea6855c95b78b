// The process-wide map from a pair of colour spaces to the factory of its transformer.
#include "decoder/color/transformer_registry.h"

#include <map>
#include <string>

#include "decoder/color/cmyk_to_rgb_pixel_transformer.h"
#include "decoder/color/cmyk_to_rgbk_pixel_transformer.h"
#include "decoder/color/cmyk_to_yiqk_pixel_transformer.h"
#include "decoder/color/grayscale_to_rgb_pixel_transformer.h"
#include "decoder/color/pixel_copier.h"
#include "decoder/color/rgb_to_cmyk_pixel_transformer.h"
#include "decoder/color/rgb_to_grayscale_pixel_transformer.h"
#include "decoder/color/rgb_to_yiq_pixel_transformer.h"
#include "decoder/color/yiq_to_rgb_pixel_transformer.h"
#include "decoder/color/yiqk_to_cmyk_pixel_transformer.h"
#include "decoder/color/yiqk_to_rgb_pixel_transformer.h"
#include "decoder/foundation/message_format.h"

namespace Orvex {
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
