// Strip-sized memory behind an image buffer.
#include "decoder/image/streaming_image_buffer.h"

#include <algorithm>
#include <cstring>

namespace Orvex {

// Holds one strip of rows in memory and passes each finished strip to a sink. The constructor
// sizes the memory from the aligned row length and the strip height, address_of maps picture rows
// into it, and strip_done delivers the rows. Both depend on current_strip() describing the strip
// that is now in memory.
std::int64_t StreamingImageBuffer::aligned_row_bytes(const ImageBufferInfo& info,
                                                     std::int32_t width) {
  // An alignment of 0 would make the remainder below divide by zero, so it counts as 1.
  const std::int64_t alignment = std::max(info.row_alignment(), 1);
  std::int64_t bytes = std::int64_t{width} * info.samples_per_pixel() * info.bytes_per_sample();
  // 10 pixels of 3 one-byte samples take 30 bytes; with an alignment of 4 the remainder is 2, so 2
  // more make 32.
  if (bytes % alignment > 0) bytes += alignment - bytes % alignment;
  return bytes;
}

StreamingImageBuffer::StreamingImageBuffer(const ImageBufferInfo& info, std::int32_t width,
                                           std::int32_t strip_rows, StripSink& sink,
                                           bool clear_strips)
    : StreamingImageBuffer(
          info,
          std::vector<std::uint8_t>(static_cast<std::size_t>(
              std::max<std::int64_t>(aligned_row_bytes(info, width) * strip_rows, 1))),
          sink, clear_strips) {
  strip_step.y = strip_rows;
}

// The vector's heap block does not move when the vector is moved into place.
StreamingImageBuffer::StreamingImageBuffer(const ImageBufferInfo& info,
                                           std::vector<std::uint8_t>&& memory, StripSink& sink,
                                           bool clear_strips)
    : ImageBuffer(info, memory.data()),
      memory_(std::move(memory)),
      sink_(sink),
      clear_strips_(clear_strips) {}

void* StreamingImageBuffer::address_of(std::int32_t x, std::int32_t y, std::int32_t z) const {
  // In a strip that starts at row 64, picture row 70 is memory row 6.
  return ImageBuffer::address_of(x, y - current_strip().y0, z);
}

void StreamingImageBuffer::strip_done() {
  const _rectangle& strip = current_strip();
  const auto rows = static_cast<std::int32_t>(strip.height());
  sink_.write_rows(strip.y0, memory_.data(), rows, row_bytes());
  // The sink is handed this same memory, so clearing has to wait until write_rows returns.
  if (clear_strips_) std::memset(memory_.data(), 0, memory_.size());
}

}  // namespace Orvex
