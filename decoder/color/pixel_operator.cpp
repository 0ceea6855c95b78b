// The colour-space checks of the pixel operators, the same for every sample type.
#include "decoder/color/pixel_operator.h"

#include <string>

#include "decoder/foundation/exception.h"

namespace Orvex {
namespace {

// Holds the layout checks that do not depend on the sample types, so the operator templates can
// share them. One check demands a fixed pair of colour spaces, the other serves the copier's many
// pairs. Both look only at colour spaces and band counts, and return silently when the layouts
// fit.
bool carries_luminance(std::int32_t colorspace) {
  return colorspace == COLORSPACE_GRAYSCALE || colorspace == COLORSPACE_YIQ ||
         colorspace == COLORSPACE_YIQK;
}

}  // namespace

void require_colorspaces(const char* name, const ImageBufferInfo& destination,
                         std::int32_t destination_code, std::int32_t destination_bands,
                         const ImageBufferInfo& source, std::int32_t source_code,
                         std::int32_t source_bands) {
  // Band counts are minimums: a four-band destination passes for a formula that writes three.
  if (destination.colorspace() != destination_code || source.colorspace() != source_code ||
      destination.nbands() < destination_bands || source.nbands() < source_bands)
    throw Exception(std::string(name) + ": invalid colorspace provided");
}

void require_copyable(const ImageBufferInfo& destination, const ImageBufferInfo& source) {
  // Grey to grey also qualifies, so one grey band may come from a two-band grey source, which the
  // equal-count rule below would refuse.
  const bool grey_from_luminance = destination.colorspace() == COLORSPACE_GRAYSCALE &&
                                   carries_luminance(source.colorspace()) &&
                                   destination.nbands() <= source.nbands();
  const bool same_space =
      destination.colorspace() == source.colorspace() && destination.nbands() == source.nbands();
  if (!grey_from_luminance && !same_space)
    throw Exception("PixelCopier: incompatible source and destination colorspace");
}

}  // namespace Orvex
