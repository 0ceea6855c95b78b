// The layout of the rows that the page decode hands the host: blue, green,
// red in 3 samples a pixel (or 1 grey sample), rows padded to 4 bytes.
#pragma once

#include <cstdint>
#include <span>

#include "decoder/image/color_space.h"
#include "decoder/image/image_buffer_info.h"
#include "decoder/image/organization.h"

// The layout follows the band count, never the colour scheme alone: rows of
// the grey 8-bit bitmap must not receive three samples a pixel. Inline, so
// that the tests and fuzz targets that check decodes against the plug-in's
// bitmap use this very layout without linking the module's objects.
inline Orvex::ImageBufferInfo page_buffer_layout(bool grey) {
  Orvex::ImageBufferInfo info;
  info.set_organization(Orvex::BIP);
  info.set_row_alignment(4);
  if (grey) {
    info.set_colorspace(Orvex::ColorSpace(Orvex::COLORSPACE_GRAYSCALE));
  } else {
    static constexpr std::int32_t kBlueGreenRed[3] = {2, 1, 0};
    info.set_colorspace(Orvex::ColorSpace(Orvex::COLORSPACE_RGB));
    info.set_samples_per_pixel(3);
    info.set_band_map(std::span<const std::int32_t>(kBlueGreenRed));
  }
  return info;
}
