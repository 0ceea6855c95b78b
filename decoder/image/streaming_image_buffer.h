// An image buffer that holds one strip at a time and hands each finished strip
// to a sink, so that a decode needs memory for a strip, not for the picture.
#pragma once

#include <cstdint>
#include <vector>

#include "decoder/image/image_buffer.h"
#include "decoder/image/strip_sink.h"

namespace Orvex {

// Rows of the current strip live at the start of the strip memory: pixel
// (x, y) of the picture is at row y - strip.y0 there. Set `support` and
// `strip_step` as for any buffer; the strip height must not change during a
// decode.
class StreamingImageBuffer : public ImageBuffer {
 public:
  // clear_strips: whether each strip's memory is cleared before the next; a
  // strip that the decode fills entirely needs no clearing.
  StreamingImageBuffer(const ImageBufferInfo& info, std::int32_t width, std::int32_t strip_rows,
                       StripSink& sink, bool clear_strips);

  void* address_of(std::int32_t x, std::int32_t y, std::int32_t z) const override;
  // Hands the strip's rows to the sink, then (when asked) clears the memory for the next
  // strip, whose parts outside the picture get no background when the image
  // has none. Padding bytes are never written, so they stay zero.
  void strip_done() override;

  // row_bytes() as the buffer will compute it: width samples rounded up to
  // the row alignment.
  static std::int64_t aligned_row_bytes(const ImageBufferInfo& info, std::int32_t width);

 private:
  StreamingImageBuffer(const ImageBufferInfo& info, std::vector<std::uint8_t>&& memory,
                       StripSink& sink, bool clear_strips);

  std::vector<std::uint8_t> memory_;
  StripSink& sink_;
  bool clear_strips_;
};

}  // namespace Orvex
