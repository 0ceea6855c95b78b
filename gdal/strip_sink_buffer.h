// An image buffer that holds one strip of a decode at a time and hands each
// finished strip to a sink, so that a read needs memory for a strip only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "decoder/image/image_buffer.h"

namespace Orvex::Gdal {

// Rows of the current strip start at the strip memory: pixel (x, y) of the
// view is at row y - strip.y0 there. The view must lie inside the picture, so
// that every strip is decoded whole.
class StripSinkBuffer : public ImageBuffer {
 public:
  // first_row: the strip's first row in the view; rows are packed.
  using Sink = std::function<void(std::int32_t first_row, std::int32_t rows,
                                  const std::uint8_t* samples, std::int32_t row_bytes)>;

  StripSinkBuffer(const ImageBufferInfo& info, std::int32_t width, std::int32_t strip_rows,
                  Sink sink);

  void* address_of(std::int32_t x, std::int32_t y, std::int32_t z) const override;
  void strip_done() override;

 private:
  StripSinkBuffer(const ImageBufferInfo& info, std::vector<std::uint8_t>&& memory, Sink sink);

  std::vector<std::uint8_t> memory_;
  Sink sink_;
};

}  // namespace Orvex::Gdal
