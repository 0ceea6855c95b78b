// The description of a block of samples: colour space, bands, sample type,
// organisation, band map and row alignment.
#include "decoder/image/image_buffer_info.h"

#include "decoder/foundation/invalid_argument_exception.h"

namespace Orvex {

// Keeps a sample layout consistent while it is changed: the band map has one entry per band, so a
// new colour space rebuilds it. Set the colour space before a custom map, since the reverse order
// loses the map.
ImageBufferInfo::ImageBufferInfo() { make_identity_band_map(); }

ImageBufferInfo::~ImageBufferInfo() = default;

void ImageBufferInfo::set_colorspace(const ColorSpace& colorspace) {
  if (colorspace.nbands() < 0) throw InvalidArgumentException("Negative band count.");
  colorspace_ = colorspace.code();
  nbands_ = colorspace.nbands();
  if (samples_per_pixel_ < nbands_ || colorspace_ == COLORSPACE_GRAYSCALE)
    samples_per_pixel_ = nbands_;
  make_identity_band_map();
}

void ImageBufferInfo::set_colorspace(std::int32_t code) { set_colorspace(ColorSpace(code)); }

void ImageBufferInfo::set_band_map(const std::int32_t* map) {
  if (!map) {
    make_identity_band_map();
    return;
  }
  // Reads nbands_ entries on trust, as a bare pointer carries no length; the span overload can
  // check it.
  band_map_.assign(map, map + nbands_);
}

void ImageBufferInfo::set_band_map(std::span<const std::int32_t> map) {
  // band_map_ already has nbands_ entries from the constructor or set_colorspace(), so its size
  // stands for the band count.
  if (map.size() != band_map_.size())
    throw InvalidArgumentException("Band map size differs from the band count.");
  band_map_.assign(map.begin(), map.end());
}

void ImageBufferInfo::make_identity_band_map() {
  band_map_.resize(static_cast<std::size_t>(nbands_));
  for (std::int32_t b = 0; b < nbands_; ++b) band_map_[static_cast<std::size_t>(b)] = b;
}

}  // namespace Orvex
