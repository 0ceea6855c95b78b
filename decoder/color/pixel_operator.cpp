// Base of the pixel operators: the layout checks and the range state of one conversion.
#include "decoder/color/pixel_operator.h"

#include <string>

#include "decoder/foundation/exception.h"

namespace Orvex {

template <typename Dst, typename Src>
PixelOperator<Dst, Src>::~PixelOperator() = default;

template <typename Dst, typename Src>
void PixelOperator<Dst, Src>::prepare(const ImageBufferInfo& destination,
                                      const ImageBufferInfo& source) {
  if (source.bytes_per_sample() != static_cast<std::int32_t>(sizeof(Src)))
    throw Exception("PixelOperator: source buffer properties mismatch");
  Range::check_bits_per_sample(source.bits_per_sample());
  if (destination.bytes_per_sample() != static_cast<std::int32_t>(sizeof(Dst)))
    throw Exception("PixelOperator: destination buffer properties mismatch");
  range_ = SampleRange<Dst, Src>::for_layouts(destination, source);
}

template <typename Dst, typename Src>
void PixelOperator<Dst, Src>::require_colorspaces(
    const char* name, const ImageBufferInfo& destination, std::int32_t destination_code,
    std::int32_t destination_bands, const ImageBufferInfo& source, std::int32_t source_code,
    std::int32_t source_bands) {
  if (destination.colorspace() != destination_code || source.colorspace() != source_code ||
      destination.nbands() < destination_bands || source.nbands() < source_bands)
    throw Exception(std::string(name) + ": invalid colorspace provided");
}

template class PixelOperator<std::uint8_t, std::uint8_t>;
template class PixelOperator<std::uint8_t, std::uint16_t>;
template class PixelOperator<std::uint8_t, float>;
template class PixelOperator<std::uint16_t, std::uint16_t>;
template class PixelOperator<float, float>;

}  // namespace Orvex
