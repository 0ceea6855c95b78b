// Colour spaces: their codes, display names and standard band counts.
#include "decoder/image/color_space.h"

namespace Orvex {
namespace {

// Answers name and band-count queries from one constant table of known colour spaces. Both queries
// share a linear search by code and fall back to their own defaults when it finds nothing.
struct KnownColorSpace {
  std::int32_t code;
  const char* name;
  std::int32_t bands;
};

// A band count of 0 means that the code alone does not fix the number.
constexpr KnownColorSpace kKnown[] = {
    {COLORSPACE_RGB, "RGB", 3},
    {COLORSPACE_CMYK, "CMYK", 4},
    {COLORSPACE_GRAYSCALE, "Grayscale", 1},
    {COLORSPACE_RGBK, "RGBK", 4},
    {COLORSPACE_YIQ, "YIQ", 3},
    {COLORSPACE_YIQK, "YIQK", 4},
    {COLORSPACE_ELEVATION, "Elevation", 0},
    {COLORSPACE_MULTISPECTRAL, "Multispectral", 0},
};

const KnownColorSpace* find_known(std::int32_t code) {
  for (const KnownColorSpace& known : kKnown)
    if (known.code == code) return &known;
  return nullptr;
}

}  // namespace

const char* colorspace_name(std::int32_t code) {
  if (const KnownColorSpace* known = find_known(code)) return known->name;
  // Both ends belong to the range: 50001 is user defined, 50000 is unknown.
  if (code >= COLORSPACE_USER_DEFINED_FIRST && code <= COLORSPACE_USER_DEFINED_LAST)
    return "User Defined";
  return "Unknown";
}

std::int32_t standard_band_count(std::int32_t code) {
  const KnownColorSpace* known = find_known(code);
  return known ? known->bands : 0;
}

}  // namespace Orvex
