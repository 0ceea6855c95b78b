// Layouts and one-call conversions shared by the colour tests.
#pragma once

#include <cstdint>
#include <vector>

#include "decoder/color/image_transformer.h"
#include "decoder/color/transformer_registry.h"
#include "decoder/image/image_buffer_info.h"

namespace Orvex::testing_support {

// A layout of colour space code with its standard bands; an empty band map
// keeps the identity.
inline ImageBufferInfo layout_of(std::int32_t colorspace, std::uint32_t sample_type,
                                 std::int32_t organization = BIP,
                                 const std::vector<std::int32_t>& band_map = {},
                                 std::int32_t bits_per_sample = 8) {
  ImageBufferInfo info;
  info.set_colorspace(colorspace);
  info.set_sample_type(sample_type);
  info.set_organization(organization);
  info.set_bits_per_sample(bits_per_sample);
  if (!band_map.empty()) info.set_band_map(band_map.data());
  return info;
}

// One BIP pixel of samples through transformer into an 8-bit BIP pixel of
// destination_bands samples.
template <typename Src>
std::vector<std::uint8_t> convert_pixel(ImageTransformer& transformer,
                                        const std::vector<Src>& samples,
                                        const ImageBufferInfo& source,
                                        const ImageBufferInfo& destination) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(destination.samples_per_pixel()), 0);
  const _dimension<std::int32_t> one(1, 1);
  transformer.set_source(samples.data(), one,
                         static_cast<std::int32_t>(samples.size() * sizeof(Src)), source);
  transformer.set_destination(out.data(), one, static_cast<std::int32_t>(out.size()), destination);
  transformer.transform();
  return out;
}

}  // namespace Orvex::testing_support
