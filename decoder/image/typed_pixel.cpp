// A pixel whose samples are read as one sample type.
#include "decoder/image/typed_pixel.h"

namespace Orvex {

template <typename T>
TypedPixel<T>::~TypedPixel() = default;

template class TypedPixel<std::uint8_t>;
template class TypedPixel<std::uint16_t>;
template class TypedPixel<float>;

}  // namespace Orvex
