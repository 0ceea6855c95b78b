// The description of a block of samples: colour space, bands, sample type,
// organisation, band map and row alignment.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "decoder/image/color_space.h"
#include "decoder/image/organization.h"
#include "decoder/image/sample_type.h"

namespace Orvex {

class ImageBufferInfo {
 public:
  // RGB, 3 bands of unsigned 8-bit samples, BIP, 3 samples per pixel, rows
  // aligned to 1 byte, identity band map.
  ImageBufferInfo();
  ImageBufferInfo(const ImageBufferInfo&) = default;
  ImageBufferInfo& operator=(const ImageBufferInfo&) = default;
  virtual ~ImageBufferInfo();

  // Sets the code and band count and resets the band map to the identity;
  // samples_per_pixel grows to the band count, and equals it for Grayscale.
  // A negative band count throws InvalidArgumentException.
  void set_colorspace(const ColorSpace& colorspace);
  // The same with the code's standard band count.
  void set_colorspace(std::int32_t code);
  // Copies nbands() entries from map, or makes the identity when map is null.
  void set_band_map(const std::int32_t* map);
  // The checked form: map must hold exactly nbands() entries, otherwise
  // InvalidArgumentException.
  void set_band_map(std::span<const std::int32_t> map);
  void set_samples_per_pixel(std::int32_t samples) { samples_per_pixel_ = samples; }
  void set_organization(std::int32_t organization) { organization_ = organization; }
  void set_row_alignment(std::int32_t alignment) { row_alignment_ = alignment; }
  void set_bits_per_sample(std::int32_t bits) { bits_per_sample_ = bits; }
  void set_sample_type(std::uint32_t sample_type) { sample_type_ = sample_type; }

  std::int32_t organization() const { return organization_; }
  std::int32_t colorspace() const { return colorspace_; }
  std::int32_t nbands() const { return nbands_; }
  std::int32_t bits_per_sample() const { return bits_per_sample_; }
  std::int32_t samples_per_pixel() const { return samples_per_pixel_; }
  std::int32_t row_alignment() const { return row_alignment_; }
  // Entry b is the sample offset of band b inside a pixel; nbands() entries.
  std::span<const std::int32_t> band_map() const { return band_map_; }
  std::uint32_t sample_type() const { return sample_type_; }
  std::int32_t bytes_per_sample() const { return sample_type_bytes(sample_type_); }

  bool operator==(const ImageBufferInfo&) const = default;

 private:
  void make_identity_band_map();

  std::int32_t organization_ = BIP;
  std::int32_t colorspace_ = COLORSPACE_RGB;
  std::int32_t nbands_ = 3;
  std::int32_t bits_per_sample_ = 8;
  std::int32_t samples_per_pixel_ = 3;
  std::int32_t row_alignment_ = 1;
  std::vector<std::int32_t> band_map_;
  std::uint32_t sample_type_ = SAMPLE_UCHAR;
};

}  // namespace Orvex
