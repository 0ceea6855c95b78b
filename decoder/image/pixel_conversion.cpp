// Conversion of one pixel into another pixel's layout and dynamic range.
#include "decoder/image/pixel_conversion.h"

#include <memory>

#include "decoder/color/transformer_registry.h"
#include "decoder/foundation/exception.h"
#include "decoder/foundation/invalid_argument_exception.h"
#include "decoder/foundation/message_format.h"

namespace Orvex {
namespace {

// Treats a pixel as a 1 by 1 image so that the ordinary colour transformers can convert it.
// Missing samples are replaced by zeros first, then both band maps are checked against the sample
// blocks, and only then are the raw pointers bound and the transformer run.
constexpr StatusCode kCannotFindTransformer = 0x010000d8;

// Whether every band of info lies inside a pixel's sample block, so that a
// transformer may read or write the block through info's band map.
bool band_map_fits(const ImageBufferInfo& info, std::size_t block_bytes) {
  const std::int32_t bytes = info.bytes_per_sample();
  if (bytes <= 0) return false;
  // Counts whole samples: 6 bytes of 16-bit samples give 3, so offsets 0 to 2 pass and 3 fails.
  const std::size_t samples = block_bytes / static_cast<std::size_t>(bytes);
  for (const std::int32_t offset : info.band_map())
    if (offset < 0 || static_cast<std::size_t>(offset) >= samples) return false;
  return true;
}

}  // namespace

void convert_pixel(const Pixel& source_pixel, Pixel& destination) {
  // Has to come before the check of the band map, which an empty block would fail.
  if (!destination.has_samples()) destination.set_samples(nullptr);
  const ImageBufferInfo& to = destination.info();
  const ImageBufferInfo& from = source_pixel.info();
  std::unique_ptr<ImageTransformer> transformer = find_transformer(to, from);
  if (!transformer)
    throw Exception(format_status(kCannotFindTransformer, {colorspace_name(from.colorspace()),
                                                           colorspace_name(to.colorspace())}));
  const Pixel* source = &source_pixel;
  // Declared at this level because source may point to it until transform() has run. The copy
  // keeps the layout and leaves the caller's const pixel untouched.
  Pixel zeros;
  if (!source_pixel.has_samples()) {
    zeros = source_pixel;
    zeros.set_samples(nullptr);
    source = &zeros;
  }
  if (!band_map_fits(to, destination.sample_bytes()) ||
      !band_map_fits(from, source->sample_bytes()))
    throw InvalidArgumentException("Pixel layout does not fit its samples");

  const _dimension<std::int32_t> one_pixel(1, 1);
  // No row alignment is added, as a single row has no successor to align.
  const auto row_bytes = [](const ImageBufferInfo& info) {
    return info.samples_per_pixel() * info.bytes_per_sample();
  };
  transformer->set_destination(destination.samples(), one_pixel, row_bytes(to), to);
  // An unset window or level is not passed, so the transformer keeps its own initial value.
  if (is_window_set(destination.dynamic_range_window()))
    transformer->set_destination_window(destination.dynamic_range_window());
  if (is_level_set(destination.dynamic_range_level()))
    transformer->set_destination_level(destination.dynamic_range_level());
  transformer->set_source(source->samples(), one_pixel, row_bytes(from), from);
  if (is_window_set(source_pixel.dynamic_range_window()))
    transformer->set_source_window(source_pixel.dynamic_range_window());
  if (is_level_set(source_pixel.dynamic_range_level()))
    transformer->set_source_level(source_pixel.dynamic_range_level());
  transformer->transform();
}

}  // namespace Orvex
