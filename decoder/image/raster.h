// A typed two-dimensional view over pixel memory that it does not own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "decoder/foundation/dimension.h"
#include "decoder/image/image_buffer_info.h"

namespace Orvex {

// Samples read through a T* must lie on T's alignment; memory that does not is refused with this.
inline constexpr const char* kMisalignedRasterText = "Raster memory is not aligned to its samples";

// T is the sample type, const-qualified for a read-only view. Rows are
// row_bytes apart; within a row, pixels are pixel_step() samples apart (the
// samples per pixel for BIP memory, 1 for every other organisation), and band
// b of a pixel lies band_map[b] samples after the pixel's first sample.
template <typename T>
class Raster {
 public:
  using Sample = T;

  // A row of the view. Row positions are kept as indices, so that the rows
  // before the first and after the last need no address outside the memory.
  struct RowPosition {
    std::int32_t row;
    std::int32_t length;
    std::int32_t pixel_step;
  };

  // Throws InvalidArgumentException when row_bytes or data are not aligned to
  // the sample size, or when the layout's sample size is not sizeof(T).
  Raster(T* data, const _dimension<std::int32_t>& size, std::int32_t row_bytes,
         const ImageBufferInfo& info);
  Raster(const Raster&) = default;
  Raster& operator=(const Raster&) = default;
  virtual ~Raster() = default;

  T* data() const { return data_; }
  const _dimension<std::int32_t>& size() const { return size_; }
  std::int32_t width() const { return size_.width; }
  std::int32_t height() const { return size_.height; }
  std::int32_t row_bytes() const { return row_bytes_; }
  const ImageBufferInfo& info() const { return info_; }
  std::int32_t pixel_step() const { return first_row_.pixel_step; }
  std::int32_t band_offset(std::int32_t band) const { return info_.band_map()[band]; }

  const RowPosition& first_row() const { return first_row_; }
  const RowPosition& end_row() const { return end_row_; }
  const RowPosition& last_row() const { return last_row_; }
  const RowPosition& before_first_row() const { return before_first_row_; }

  // The first sample of row y, for 0 <= y < height().
  T* row(std::int32_t y) const {
    using Byte = std::conditional_t<std::is_const_v<T>, const unsigned char, unsigned char>;
    return reinterpret_cast<T*>(reinterpret_cast<Byte*>(data_) +
                                static_cast<std::ptrdiff_t>(y) * row_bytes_);
  }
  // The first sample of pixel (x, y).
  T* pixel(std::int32_t x, std::int32_t y) const {
    return row(y) + static_cast<std::ptrdiff_t>(x) * pixel_step();
  }

 private:
  T* data_;
  _dimension<std::int32_t> size_;
  ImageBufferInfo info_;
  std::int32_t row_bytes_;
  RowPosition first_row_;
  RowPosition end_row_;
  RowPosition last_row_;
  RowPosition before_first_row_;
};

extern template class Raster<std::uint8_t>;
extern template class Raster<std::uint16_t>;
extern template class Raster<float>;
extern template class Raster<const std::uint8_t>;
extern template class Raster<const std::uint16_t>;
extern template class Raster<const float>;

}  // namespace Orvex
