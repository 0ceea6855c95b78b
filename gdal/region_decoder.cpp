// The decode of a rectangle through the navigator, or on threads in bands of rows for a large one.
#include "gdal/region_decoder.h"

#include <algorithm>

#include "decoder/database/mrsid_navigator.h"
#include "decoder/database/parallel_decode.h"
#include "decoder/image/color_space.h"
#include "decoder/image/image_buffer.h"
#include "decoder/image/sample_type.h"
#include "decoder/mrsid/metadata_reader.h"

namespace Orvex::Gdal {
namespace {

// The decoder's own strip height.
constexpr std::int32_t kStripRows = 128;

// The strips of the worker threads to the read's sink.
class SinkOfStrips : public StripSink {
 public:
  // Keeps a reference, not a copy, so the sink must outlive this object; decode_strips holds both
  // until the decode ends.
  explicit SinkOfStrips(const StripSinkBuffer::Sink& sink) : sink_(sink) {}
  void write_rows(std::int32_t first_row, const std::uint8_t* rows, std::int32_t count,
                  std::int32_t row_bytes) override {
    // The sink takes the row count before the samples, the reverse of write_rows.
    sink_(first_row, count, rows, row_bytes);
  }

 private:
  const StripSinkBuffer::Sink& sink_;
};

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
  // With no padding a row takes width times pixel_bytes, the size that decode allocates and the
  // stride that readers of the samples step by.
  info.set_row_alignment(1);
  info.set_sample_type(SAMPLE_UCHAR);
  info.set_bits_per_sample(8);
  return info;
}

// A thread count below one becomes one, and on_threads is then false for every rectangle.
RegionDecoder::RegionDecoder(const CountedPointer<MrSIDImage>& image, int threads)
    : image_(image), layout_(read_layout(*image)), threads_(std::max(threads, 1)) {}

bool RegionDecoder::on_threads(const _rectangle& rect) const {
  // 1024 by 1024 pixels just reach the limit of 1048576 and go to the threads; 1024 by 1023 do
  // not.
  return threads_ > 1 && rect.width() * rect.height() >= kLeastPixelsForThreads;
}

// decode and decode_strips both build their request here, so a large read has the same layout and
// background through either.
ParallelDecodeRequest RegionDecoder::parallel_request(std::int32_t level,
                                                      const _rectangle& rect) const {
  ParallelDecodeRequest request;
  request.level = level;
  request.region = rect;
  request.layout = layout_;
  request.background = image_->default_pixel();
  request.threads = threads_;
  request.strip_rows = kStripRows;
  return request;
}

void RegionDecoder::decode(std::int32_t level, const _rectangle& rect,
                           DecodedRegion& region) const {
  region.samples.clear();
  const auto width = static_cast<std::size_t>(rect.width());
  const auto height = static_cast<std::size_t>(rect.height());
  // The memory stays in a local until the decode succeeds: after a throw region.samples is empty,
  // so holds() turns down every rectangle and half-written samples are not served. Clearing first
  // keeps the capacity but spares copying old samples if the resize has to allocate.
  std::vector<std::uint8_t> memory = std::move(region.samples);
  memory.resize(width * height * pixel_bytes());
  if (on_threads(rect)) {
    decode_parallel(image_, parallel_request(level, rect), memory.data());
  } else {
    MrSIDNavigator navigator(image_);
    navigator.set_level(level);
    navigator.set_region(rect);
    navigator.set_rolling_decode(true);
    ImageBuffer buffer(layout_, memory.data());
    buffer.set_background(image_->default_pixel());
    navigator.decode(buffer);
  }

  region.level = level;
  region.rect = rect;
  region.samples = std::move(memory);
}

// The threshold and the navigator's settings match those of decode; only the destination differs.
// When the decode throws part way, sink may already have received some strips.
void RegionDecoder::decode_strips(std::int32_t level, const _rectangle& rect,
                                  const StripSinkBuffer::Sink& sink) const {
  if (on_threads(rect)) {
    SinkOfStrips strips(sink);
    decode_parallel(image_, parallel_request(level, rect), strips);
    return;
  }
  MrSIDNavigator navigator(image_);
  navigator.set_level(level);
  navigator.set_region(rect);
  navigator.set_rolling_decode(true);
  StripSinkBuffer buffer(layout_, static_cast<std::int32_t>(rect.width()), kStripRows, sink);
  buffer.set_background(image_->default_pixel());
  navigator.decode(buffer);
}

}  // namespace Orvex::Gdal
