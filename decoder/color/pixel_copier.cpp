// Copies samples band by band between equal colour spaces, mapping their range.
#include "decoder/color/pixel_copier.h"

#include "decoder/color/color_space_transformer.h"
#include "decoder/foundation/exception.h"

namespace Orvex {
namespace {

// Decides which pairs of layouts a band-by-band copy may serve, and creates the copier for a
// sample type known only at run time.
bool carries_luminance(std::int32_t colorspace) {
  return colorspace == COLORSPACE_GRAYSCALE || colorspace == COLORSPACE_YIQ ||
         colorspace == COLORSPACE_YIQK;
}

}  // namespace

template <typename Dst, typename Src>
void PixelCopier<Dst, Src>::prepare(const ImageBufferInfo& destination,
                                    const ImageBufferInfo& source) {
  // The base runs first, so a layout wrong in both sample size and colour space reports the size;
  // the range state is already replaced if the check below throws.
  Base::prepare(destination, source);
  const bool grey_from_luminance = destination.colorspace() == COLORSPACE_GRAYSCALE &&
                                   carries_luminance(source.colorspace()) &&
                                   destination.nbands() <= source.nbands();
  const bool same_space =
      destination.colorspace() == source.colorspace() && destination.nbands() == source.nbands();
  // Either rule is enough: three-band YIQ to one-band grey passes by the first, three-band RGB to
  // three-band RGB by the second.
  if (!grey_from_luminance && !same_space)
    throw Exception("PixelCopier: incompatible source and destination colorspace");
}

template class PixelCopier<std::uint8_t, std::uint8_t>;
template class PixelCopier<std::uint8_t, std::uint16_t>;
template class PixelCopier<std::uint8_t, float>;

std::unique_ptr<ImageTransformer> IdentityImp::create(std::uint32_t source_sample_type) {
  return make_color_space_transformer<PixelCopier>(source_sample_type);
}

}  // namespace Orvex
