// Colour spaces: their codes, display names and standard band counts.
#pragma once

#include <compare>
#include <cstdint>

namespace Orvex {

constexpr std::int32_t COLORSPACE_UNKNOWN = -1;  // what image properties use for unrecognised ones
constexpr std::int32_t COLORSPACE_RGB = 0;
constexpr std::int32_t COLORSPACE_CMYK = 2;
constexpr std::int32_t COLORSPACE_GRAYSCALE = 3;
constexpr std::int32_t COLORSPACE_RGBK = 4;
constexpr std::int32_t COLORSPACE_YIQ = 10;
constexpr std::int32_t COLORSPACE_YIQK = 11;
constexpr std::int32_t COLORSPACE_ELEVATION = 2000;
constexpr std::int32_t COLORSPACE_MULTISPECTRAL = 3000;
constexpr std::int32_t COLORSPACE_USER_DEFINED_FIRST = 50001;
constexpr std::int32_t COLORSPACE_USER_DEFINED_LAST = 99998;

// "RGB", "CMYK", "Grayscale", "RGBK", "YIQ", "YIQK", "Elevation",
// "Multispectral", "User Defined" for 50001 to 99998, and "Unknown" otherwise.
const char* colorspace_name(std::int32_t code);

// The bands a colour space has by definition; 0 when the band count must come
// with the code (elevation, multispectral, user-defined and unknown spaces).
std::int32_t standard_band_count(std::int32_t code);

// A colour-space code with its number of bands.
class ColorSpace {
 public:
  // With the code's standard band count.
  explicit ColorSpace(std::int32_t code) : code_(code), nbands_(standard_band_count(code)) {}
  ColorSpace(std::int32_t code, std::int32_t nbands) : code_(code), nbands_(nbands) {}

  std::int32_t code() const { return code_; }
  std::int32_t nbands() const { return nbands_; }
  const char* name() const { return colorspace_name(code_); }

  auto operator<=>(const ColorSpace&) const = default;

 private:
  std::int32_t code_;
  std::int32_t nbands_;
};

}  // namespace Orvex
