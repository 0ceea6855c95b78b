// A typed two-dimensional view over pixel memory that it does not own.
#include "decoder/image/raster.h"

#include "decoder/foundation/invalid_argument_exception.h"

namespace Orvex {
namespace {

// Describes caller-owned pixel memory as rows of typed samples. The layout decides the distance
// between pixels, which is samples_per_pixel for BIP and 1 otherwise, and the constructor stores
// it with the row markers after checking that T suits the memory.
std::int32_t pixel_step_of(const ImageBufferInfo& info) {
  return info.organization() == BIP ? info.samples_per_pixel() : 1;
}

}  // namespace

// The markers hold row numbers, not pointers: a height of 4 gives first 0, end 4, last 3 and
// before-first -1.
template <typename T>
Raster<T>::Raster(T* data, const _dimension<std::int32_t>& size, std::int32_t row_bytes,
                  const ImageBufferInfo& info)
    : data_(data),
      size_(size),
      info_(info),
      row_bytes_(row_bytes),
      first_row_{0, size.width, pixel_step_of(info)},
      end_row_{size.height, size.width, pixel_step_of(info)},
      last_row_{size.height - 1, size.width, pixel_step_of(info)},
      before_first_row_{-1, size.width, pixel_step_of(info)} {
  if (info.bytes_per_sample() != static_cast<std::int32_t>(sizeof(T)))
    throw InvalidArgumentException("Raster sample size differs from its layout");
  // Misaligned samples would be undefined to read through T.
  if (row_bytes % static_cast<std::int32_t>(sizeof(T)) != 0 ||
      reinterpret_cast<std::uintptr_t>(data) % alignof(T) != 0)
    throw InvalidArgumentException(kMisalignedRasterText);
}

// The constructor template is defined in this file, so a further sample type needs its own
// instantiation here. The const forms view memory that is only read.
template class Raster<std::uint8_t>;
template class Raster<std::uint16_t>;
template class Raster<float>;
template class Raster<const std::uint8_t>;
template class Raster<const std::uint16_t>;
template class Raster<const float>;

}  // namespace Orvex
