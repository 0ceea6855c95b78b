/*
 * Gives the decoder addresses inside one strip of memory, which every strip uses in turn, and
 * passes the rows to the sink as each strip ends.
 */
#include "gdal/strip_sink_buffer.h"

#include <algorithm>

namespace Orvex::Gdal {

// The size is multiplied in 64 bits and is at least one byte, so that data() has memory to point
// to even for an empty view.
StripSinkBuffer::StripSinkBuffer(const ImageBufferInfo& info, std::int32_t width,
                                 std::int32_t strip_rows, Sink sink)
    : StripSinkBuffer(
          info,
          std::vector<std::uint8_t>(static_cast<std::size_t>(std::max<std::int64_t>(
              std::int64_t{width} * info.samples_per_pixel() * info.bytes_per_sample() * strip_rows,
              1))),
          std::move(sink)) {
  strip_step.y = strip_rows;
}

// The vector's heap block does not move when the vector is moved into place.
StripSinkBuffer::StripSinkBuffer(const ImageBufferInfo& info, std::vector<std::uint8_t>&& memory,
                                 Sink sink)
    : ImageBuffer(info, memory.data()), memory_(std::move(memory)), sink_(std::move(sink)) {}

void* StripSinkBuffer::address_of(std::int32_t x, std::int32_t y, std::int32_t z) const {
  // In a strip that starts at row 128, view row 130 is row 2 of the memory.
  return ImageBuffer::address_of(x, y - current_strip().y0, z);
}

void StripSinkBuffer::strip_done() {
  const _rectangle& strip = current_strip();
  // The height comes from the strip itself, as the last may be shorter. The next strip overwrites
  // the samples, so the sink must use them before it returns.
  sink_(strip.y0, static_cast<std::int32_t>(strip.height()), memory_.data(), row_bytes());
}

}  // namespace Orvex::Gdal
