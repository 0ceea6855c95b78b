// Single-threaded decode of a rectangle through the navigator, as sidtool does it.
#include "gdal/region_decoder.h"

#include "decoder/database/mrsid_navigator.h"
#include "decoder/image/color_space.h"
#include "decoder/image/image_buffer.h"
#include "decoder/image/sample_type.h"
#include "decoder/mrsid/metadata_reader.h"

namespace Orvex::Gdal {
namespace {

// The decoder's own strip height.
constexpr std::int32_t kStripRows = 128;

}  // namespace

ImageBufferInfo read_layout(const MrSIDImage& image) {
  ImageBufferInfo info;
  const ColorSpace scheme = image.color_scheme();
  if (scheme.code() == COLORSPACE_GRAYSCALE) {
    info.set_colorspace(COLORSPACE_GRAYSCALE);
  } else {
    info.set_colorspace(ColorSpace(scheme.code(), image.num_bands()));
  }
  info.set_samples_per_pixel(image.num_bands());
  info.set_organization(BIP);
  info.set_row_alignment(1);
  info.set_sample_type(SAMPLE_UCHAR);
  info.set_bits_per_sample(8);
  return info;
}

RegionDecoder::RegionDecoder(const CountedPointer<MrSIDImage>& image)
    : image_(image), layout_(read_layout(*image)) {}

void RegionDecoder::decode(std::int32_t level, const _rectangle& rect,
                           DecodedRegion& region) const {
  region.samples.clear();
  const auto width = static_cast<std::size_t>(rect.width());
  const auto height = static_cast<std::size_t>(rect.height());
  std::vector<std::uint8_t> memory = std::move(region.samples);
  memory.resize(width * height * pixel_bytes());

  MrSIDNavigator navigator(image_);
  navigator.set_level(level);
  navigator.set_region(rect);
  navigator.set_rolling_decode(true);
  ImageBuffer buffer(layout_, memory.data());
  buffer.set_background(image_->default_pixel());
  navigator.decode(buffer);

  region.level = level;
  region.rect = rect;
  region.samples = std::move(memory);
}

void RegionDecoder::decode_strips(std::int32_t level, const _rectangle& rect,
                                  const StripSinkBuffer::Sink& sink) const {
  MrSIDNavigator navigator(image_);
  navigator.set_level(level);
  navigator.set_region(rect);
  navigator.set_rolling_decode(true);
  StripSinkBuffer buffer(layout_, static_cast<std::int32_t>(rect.width()), kStripRows, sink);
  buffer.set_background(image_->default_pixel());
  navigator.decode(buffer);
}

}  // namespace Orvex::Gdal
