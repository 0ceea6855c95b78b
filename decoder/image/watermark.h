// A picture to be written over each strip of an image buffer.
#pragma once

#include <cstdint>

#include "decoder/foundation/dimension.h"
#include "decoder/foundation/shared_buffer.h"
#include "decoder/image/image_buffer_info.h"

namespace Orvex {

// Nothing in this system fills a watermark, so every buffer's stays empty;
// the record keeps the buffer's layout complete.
class Watermark {
 public:
  Watermark() = default;
  Watermark(const Watermark&) = default;
  Watermark& operator=(const Watermark&) = default;
  virtual ~Watermark();

  bool is_empty() const { return size_.width == 0 || size_.height == 0; }
  const SharedBuffer<std::uint8_t>& pixels() const { return pixels_; }
  const ImageBufferInfo& info() const { return info_; }
  const _dimension<std::int32_t>& size() const { return size_; }
  std::int32_t row_bytes() const { return row_bytes_; }

 private:
  SharedBuffer<std::uint8_t> pixels_;
  ImageBufferInfo info_;
  _dimension<std::int32_t> size_;
  std::int32_t row_bytes_ = 0;
};

}  // namespace Orvex
