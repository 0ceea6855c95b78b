// A pixel whose samples are read as one sample type.
#pragma once

#include <cstdint>

#include "decoder/image/pixel.h"

namespace Orvex {

// T is unsigned 8-bit, unsigned 16-bit or float; the caller picks the T of
// the pixel's sample type.
template <typename T>
class TypedPixel : public Pixel {
 public:
  // Copies the pixel's layout, window, level and samples.
  explicit TypedPixel(const Pixel& pixel) : Pixel(pixel) {}
  ~TypedPixel() override;

  T operator[](std::int32_t band) const { return sample<T>(band); }
};

extern template class TypedPixel<std::uint8_t>;
extern template class TypedPixel<std::uint16_t>;
extern template class TypedPixel<float>;

}  // namespace Orvex
