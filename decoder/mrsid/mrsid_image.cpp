// The opened MrSID image: header values, level sizes, colour scheme and the
// properties that its metadata and a world file give it.
#include "decoder/mrsid/mrsid_image.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <type_traits>
#include <vector>

#include "decoder/database/db_info.h"
#include "decoder/foundation/data_format_exception.h"
#include "decoder/foundation/dimension.h"
#include "decoder/foundation/exception.h"
#include "decoder/foundation/geometry_exception.h"
#include "decoder/image/image_buffer_info.h"
#include "decoder/image/organization.h"
#include "decoder/image/sample_type.h"
#include "decoder/mrsid/metadata_reader.h"

namespace Orvex {

namespace {

// Answers questions about an opened image from two sources: the block database gives size, bands,
// levels and version, and the metadata gives colour scheme, lookup table, default pixel and
// georeference. derive_properties works the metadata out once and stores the results in members,
// while sizes and colour scheme are computed at each call. Its order matters, since later steps
// overwrite or refine what earlier ones stored. Metadata that is missing leaves a default in
// place, but metadata that contradicts the image or has the wrong type ends in an exception.
constexpr StatusCode kUnknownColorspace = 0x01000007;
constexpr StatusCode kColorSpaceUnknownNotEnoughInformation = 0x0100000e;

// Stored as the colour scheme, this value means that none was stated, and color_scheme then
// decides by the number of bands.
constexpr std::uint32_t kUnstatedColorScheme = 0xFFFFFFFF;

// The DATA_TYPE codes of the metadata.
constexpr std::uint32_t kDataUnsigned8 = 0;
constexpr std::uint32_t kDataFloat32 = 1;
constexpr std::uint32_t kDataUnsigned16 = 2;

const char* const kXYOrigin = "IMAGE::XY_ORIGIN";
const char* const kXResolution = "IMAGE::X_RESOLUTION";
const char* const kYResolution = "IMAGE::Y_RESOLUTION";
const char* const kXRotation = "IMAGE::X_ROTATION";
const char* const kYRotation = "IMAGE::Y_ROTATION";
const char* const kNoDither = "IMAGE::NO_DITHER";
const char* const kColorScheme = "IMAGE::COLOR_SCHEME";
const char* const kInputLut = "IMAGE::INPUT_LUT";
const char* const kDataType = "IMAGE::DATA_TYPE";
const char* const kDefaultDataValue = "IMAGE::DEFAULT_DATA_VALUE";
const char* const kNoDataValue = "IMAGE::NO_DATA_VALUE";
const char* const kBitsPerSample = "IMAGE::BITS_PER_SAMPLE";
const char* const kDynamicRangeWindow = "IMAGE::DYNAMIC_RANGE_WINDOW";
const char* const kDynamicRangeLevel = "IMAGE::DYNAMIC_RANGE_LEVEL";

// Beyond this many doublings or halvings every picture has overflowed or
// vanished; scaling by two is exact, so stopping there changes no result.
constexpr std::int32_t kMaxScaleSteps = 64;

// A double outside the float range would be undefined to convert; such a
// window or level means "as wide as can be" anyway.
float to_float(double value) {
  constexpr double kLargest = std::numeric_limits<float>::max();
  if (value > kLargest) return std::numeric_limits<float>::max();
  if (value < -kLargest) return -std::numeric_limits<float>::max();
  return static_cast<float>(value);
}

// Codes other than float and 16 bits, unknown ones included, count as 8-bit samples.
// load_default_pixel differs: it gives up on an unknown code.
std::uint32_t lut_sample_type(std::uint32_t data_type) {
  if (data_type == kDataFloat32) return SAMPLE_FLOAT;
  if (data_type == kDataUnsigned16) return SAMPLE_USHORT;
  return SAMPLE_UCHAR;
}

// The first count values of row 0 of element, read as the sample type says.
template <typename T>
std::vector<T> read_row(const MetadataElement& element, std::int32_t count) {
  // Needs an element of at least count columns. The value must suit T: as_uchar takes only uchar,
  // as_ushort also takes uchar, and as_float takes everything but doubles and texts. Any other
  // type throws.
  std::vector<T> values;
  values.reserve(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) {
    const MetadataValue& v = element.value(0, i);
    if constexpr (std::is_same_v<T, std::uint8_t>)
      values.push_back(v.as_uchar());
    else if constexpr (std::is_same_v<T, std::uint16_t>)
      values.push_back(v.as_ushort());
    else
      values.push_back(v.as_float());
  }
  return values;
}

// Entry k of the table: samples i taken from flat position k + i * entries,
// so the flat values hold all entries of sample 0 first, then of sample 1...
template <typename T>
void fill_lut(Clut& lut, const MetadataElement& table) {
  const std::int64_t columns = table.width();
  const std::int64_t entries = table.height();
  for (std::int64_t k = 0; k < entries; ++k) {
    std::vector<T> samples;
    samples.reserve(static_cast<std::size_t>(columns));
    for (std::int64_t i = 0; i < columns; ++i) {
      // The flat position is turned back into a row and column of the table. With 3 columns and
      // 256 entries, sample 1 of entry 5 is at 5 + 1 * 256 = 261, which is row 87, column 0.
      const std::int64_t p = k + i * entries;
      const MetadataValue& v = table.value(static_cast<std::int32_t>(p / columns),
                                           static_cast<std::int32_t>(p % columns));
      if constexpr (std::is_same_v<T, std::uint8_t>)
        samples.push_back(v.as_uchar());
      else if constexpr (std::is_same_v<T, std::uint16_t>)
        samples.push_back(v.as_ushort());
      else
        samples.push_back(v.as_float());
    }
    // The pixel is built with the table's own layout, so samples must hold one value per colour
    // band; load_input_lut checks the table's width for this before calling.
    const Pixel entry(samples.data(), lut.info(), std::numeric_limits<float>::max(), 0.0f);
    lut.set_entry(static_cast<std::uint32_t>(k), entry);
  }
}

}  // namespace

MrSIDImage::MrSIDImage() = default;

// Copies the properties that derive_properties works out, so an image with the same ones need not
// derive them again. Size, bands and levels are not copied; they still come from this image's own
// block database.
MrSIDImage::MrSIDImage(SamePropertiesAs same)
    : georeferenced_(same.source.georeferenced_),
      georeference_(same.source.georeference_),
      dither_(same.source.dither_),
      input_lut_(same.source.input_lut_),
      default_pixel_(same.source.default_pixel_) {}

MrSIDImage::~MrSIDImage() = default;

std::int32_t MrSIDImage::width() const { return block_database().width(); }
std::int32_t MrSIDImage::height() const { return block_database().height(); }
std::int32_t MrSIDImage::num_bands() const { return block_database().num_bands(); }
std::int32_t MrSIDImage::nlev() const { return block_database().nlev(); }

std::array<std::uint8_t, 3> MrSIDImage::version() const {
  std::array<std::uint8_t, 3> bytes{};
  block_database().version(bytes.data());
  return bytes;
}

// The answer of an image without outside georeferencing: false, with the six values left
// untouched, so what the metadata or the defaults gave stays in force.
bool MrSIDImage::read_georeference(double*, double*, double*, double*, double*, double*) const {
  return false;
}

// Levels above 0 halve the picture once per level and negative ones double it; a level beyond
// nlev() is treated as nlev(). A width of 5 at level 1 gives edges 0.25 and 2.75, a difference of
// 2.5, and so 3 pixels.
_dimension<int> MrSIDImage::size_at_level(std::int32_t level) const {
  const std::int32_t l = level < nlev() ? level : nlev();
  double left = 0.5;
  double top = 0.5;
  double right = width() + 0.5;
  double bottom = height() + 0.5;
  const double factor = l > 0 ? 0.5 : 2.0;
  // The level is widened before its absolute value is taken, because the smallest 32-bit integer
  // has no positive counterpart in 32 bits.
  const std::int64_t steps = std::min<std::int64_t>(std::llabs(std::int64_t{l}), kMaxScaleSteps);
  for (std::int64_t i = 0; i < steps; ++i) {
    left *= factor;
    top *= factor;
    right *= factor;
    bottom *= factor;
  }
  const double w = right - left;
  const double h = bottom - top;
  if (w < 0 || h < 0) throw GeometryException(kNegativeDimensionText);
  // A side of a non-empty picture keeps at least one pixel at every level, as
  // the decoder's halving (rounding up) does: a level 0 pixels high would be
  // reported, and decoded, as an empty picture.
  const double rounded_w = std::max(std::floor(w + 0.5), width() > 0 ? 1.0 : 0.0);
  const double rounded_h = std::max(std::floor(h + 0.5), height() > 0 ? 1.0 : 0.0);
  // Compared while still doubles, since converting an out-of-range double to int is undefined. A
  // width of 2 at level -31 would be 4294967296 and throws here.
  constexpr double kLargestSide = std::numeric_limits<std::int32_t>::max();
  if (rounded_w > kLargestSide || rounded_h > kLargestSide)
    throw GeometryException("Error construction a dimension object: dimensions too large");
  return _dimension<int>(static_cast<int>(rounded_w), static_cast<int>(rounded_h));
}

// A missing scheme and an unstated one are handled differently: without the element, 4 bands mean
// CMYK and odd counts give COLORSPACE_UNKNOWN, which the caller must check. With the element
// present but unstated, only 1 and 3 bands can be resolved and the rest throw.
ColorSpace MrSIDImage::color_scheme() const {
  const std::int32_t bands = num_bands();
  const MetadataElement& scheme = metadata().lookup(kColorScheme);
  if (scheme.is_null()) {
    switch (bands) {
      case 1:
        return ColorSpace(COLORSPACE_GRAYSCALE);
      case 3:
        return ColorSpace(COLORSPACE_RGB);
      case 4:
        return ColorSpace(COLORSPACE_CMYK);
      default:
        return ColorSpace(COLORSPACE_UNKNOWN);
    }
  }
  // as_ulong takes only unsigned values, so a scheme stored as a signed number or a text throws a
  // bad cast.
  const std::uint32_t value = scheme.first().as_ulong();
  if (value != kUnstatedColorScheme) return ColorSpace(static_cast<std::int32_t>(value), bands);
  if (bands == 1) return ColorSpace(COLORSPACE_GRAYSCALE, 1);
  if (bands == 3) return ColorSpace(COLORSPACE_RGB, 3);
  throw Exception(kColorSpaceUnknownNotEnoughInformation);
}

// Works out the stored properties in an order that must be kept: defaults, then metadata, then
// outside georeferencing, then table and pixel. An image without metadata stops before the default
// pixel, but its colour scheme must still be known from its bands.
void MrSIDImage::derive_properties() {
  // The default upper edge, for a picture without georeferencing: with a height of 100 the top row
  // lies at y = 99 and the bottom row at 0. Either source of georeferencing may replace it.
  georeference_.y_ul = height() - 1.0;
  const MetadataReader& meta = metadata();
  if (meta.is_empty()) {
    georeferenced_ = read_outside_georeference();
    dither_ = true;
  } else {
    read_metadata_georeference();
    dither_ = !meta.has(kNoDither);
    // A world file beside the image overrides the metadata's georeferencing.
    if (read_outside_georeference()) georeferenced_ = true;
  }
  load_input_lut();
  if (color_scheme().code() == COLORSPACE_UNKNOWN) throw Exception(kUnknownColorspace);
  if (meta.is_empty()) return;
  load_default_pixel();
  load_dynamic_range();
}

// Hands out pointers to the stored fields, so a successful read writes straight over them. That is
// why it must run after read_metadata_georeference, not before.
bool MrSIDImage::read_outside_georeference() {
  WorldGeoreference& g = georeference_;
  return read_georeference(&g.x_res, &g.y_res, &g.x_ul, &g.y_ul, &g.x_rot, &g.y_rot);
}

void MrSIDImage::read_metadata_georeference() {
  const MetadataReader& meta = metadata();
  // Origin and both resolutions count only together. If one is missing, none is used and the
  // defaults stay.
  if (meta.has(kXYOrigin) && meta.has(kXResolution) && meta.has(kYResolution)) {
    const MetadataElement& origin = meta.lookup(kXYOrigin);
    if (origin.width() < 2)
      throw DataFormatException("IMAGE::XY_ORIGIN holds fewer than two values");
    georeferenced_ = true;
    georeference_.x_ul = origin.value(0, 0).as_double();
    georeference_.y_ul = origin.value(0, 1).as_double();
    georeference_.x_res = meta.lookup(kXResolution).first().as_double();
    georeference_.y_res = meta.lookup(kYResolution).first().as_double();
  } else {
    georeferenced_ = false;
  }
  // The rotations are taken as a pair, independently of the origin and resolutions above.
  if (meta.has(kXRotation) && meta.has(kYRotation)) {
    georeference_.x_rot = meta.lookup(kXRotation).first().as_double();
    georeference_.y_rot = meta.lookup(kYRotation).first().as_double();
  }
}

// Builds the lookup table in a local and stores it only when it is complete, so an exception on
// the way leaves input_lut_ as it was. Without the metadata element nothing changes.
void MrSIDImage::load_input_lut() {
  const MetadataReader& meta = metadata();
  const MetadataElement& table = meta.lookup(kInputLut);
  if (table.is_null()) return;
  const std::uint32_t data_type =
      meta.has(kDataType) ? meta.lookup(kDataType).first().as_ulong() : kDataUnsigned8;
  const std::uint32_t sample_type = lut_sample_type(data_type);
  const ColorSpace scheme = color_scheme();
  if (scheme.code() == COLORSPACE_UNKNOWN) throw Exception(kUnknownColorspace);
  // Each entry holds one sample per colour band; a table of another width
  // would write past the entries or leave them half filled.
  if (table.width() != scheme.nbands())
    throw DataFormatException("IMAGE::INPUT_LUT width differs from the colour bands");

  Clut lut(scheme, static_cast<std::uint32_t>(table.height()), sample_type, nullptr);
  if (sample_type == SAMPLE_FLOAT)
    fill_lut<float>(lut, table);
  else if (sample_type == SAMPLE_USHORT)
    fill_lut<std::uint16_t>(lut, table);
  else
    fill_lut<std::uint8_t>(lut, table);
  input_lut_ = lut;
}

// Sets the default pixel from DEFAULT_DATA_VALUE or, failing that, from NO_DATA_VALUE. DATA_TYPE
// is consulted only for the first; a no-data value is read as 8-bit samples.
void MrSIDImage::load_default_pixel() {
  const MetadataReader& meta = metadata();
  std::int32_t count = 0;
  std::uint32_t data_type = kDataUnsigned8;
  const MetadataElement* values = nullptr;
  if (meta.has(kDefaultDataValue)) {
    values = &meta.lookup(kDefaultDataValue);
    count = values->width();
    if (meta.has(kDataType)) data_type = meta.lookup(kDataType).first().as_ulong();
  } else if (meta.has(kNoDataValue)) {
    values = &meta.lookup(kNoDataValue);
    count = values->width();
  }
  // The layout below has num_bands() samples per pixel, so a shorter list could not fill one. The
  // present default pixel is then kept, without an exception.
  if (!values || count < num_bands()) return;

  std::uint32_t sample_type = 0;
  if (data_type == kDataUnsigned8)
    sample_type = SAMPLE_UCHAR;
  else if (data_type == kDataFloat32)
    sample_type = SAMPLE_FLOAT;
  else if (data_type == kDataUnsigned16)
    sample_type = SAMPLE_USHORT;
  else
    return;

  ImageBufferInfo layout;
  layout.set_colorspace(color_scheme());
  layout.set_organization(BIP);
  layout.set_samples_per_pixel(num_bands());
  layout.set_sample_type(sample_type);
  std::int32_t bits =
      meta.has(kBitsPerSample) ? meta.lookup(kBitsPerSample).first().as_ushort() : 0;
  const std::int32_t fewest_bits = sample_type == SAMPLE_UCHAR ? 2 : 1;
  // A bit depth that is missing or too small is replaced by the full width of the sample, so
  // two-byte samples get 16. For 8-bit samples a stated depth of 1 is also replaced.
  if (bits < fewest_bits) bits = 8 * static_cast<std::int32_t>(layout.bytes_per_sample());
  layout.set_bits_per_sample(bits);

  const float window = std::numeric_limits<float>::max();
  if (sample_type == SAMPLE_UCHAR) {
    const std::vector<std::uint8_t> samples = read_row<std::uint8_t>(*values, count);
    default_pixel_ = Pixel(samples.data(), layout, window, 0.0f);
  } else if (sample_type == SAMPLE_USHORT) {
    const std::vector<std::uint16_t> samples = read_row<std::uint16_t>(*values, count);
    default_pixel_ = Pixel(samples.data(), layout, window, 0.0f);
  } else {
    const std::vector<float> samples = read_row<float>(*values, count);
    default_pixel_ = Pixel(samples.data(), layout, window, 0.0f);
  }
}

// Must run after load_default_pixel, which assigns a whole new pixel with the widest window and
// level 0 and would wipe out these settings. Window and level are independent, and one that is
// missing keeps its present value.
void MrSIDImage::load_dynamic_range() {
  const MetadataReader& meta = metadata();
  if (meta.has(kDynamicRangeWindow))
    default_pixel_.set_dynamic_range_window(
        to_float(meta.lookup(kDynamicRangeWindow).first().as_double()));
  if (meta.has(kDynamicRangeLevel))
    default_pixel_.set_dynamic_range_level(
        to_float(meta.lookup(kDynamicRangeLevel).first().as_double()));
}

void MrSIDImage::dump(std::ostream& out) const {
  const std::array<std::uint8_t, 3> v = version();
  out << "  Image width: " << width() << "\n";
  out << "  Image height: " << height() << "\n";
  out << "  Samples-per-pixel: " << num_bands() << "\n";
  out << "  Number of levels: " << nlev() << "\n";
  out << "  X UL: " << georeference_.x_ul << "\n";
  out << "  Y UL: " << georeference_.y_ul << "\n";
  out << "  X res: " << georeference_.x_res << "\n";
  out << "  Y res: " << georeference_.y_res << "\n";
  // The version bytes are widened because a std::uint8_t would be streamed as a character instead
  // of a number.
  out << "  File version: " << static_cast<unsigned>(v[0]) << "." << static_cast<unsigned>(v[1])
      << "." << static_cast<unsigned>(v[2]) << std::endl;
  out << "Metadata Keys:"
      << "\n";
  // The listing follows the heading on the same stream, so a description
  // written to a file or a string is complete.
  metadata().dump(out);
}

}  // namespace Orvex
