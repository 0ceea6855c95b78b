/*
 * Chooses an image's sample type, significant bits and GDAL type from two metadata values, which
 * first_unsigned reads with 0 standing for an absent or unusable one. The data type decides first,
 * then the bit count may widen Byte to UInt16 or lower the significant bits.
 */
#include "gdal/sample_format.h"

#include <algorithm>

#include "decoder/foundation/exception.h"
#include "decoder/image/sample_type.h"
#include "decoder/mrsid/metadata_reader.h"
#include "decoder/mrsid/mrsid_image.h"

namespace Orvex::Gdal {
namespace {

constexpr std::uint32_t kDataTypeFloat = 1;
constexpr std::uint32_t kDataTypeUShort = 2;

// The first value of key as an unsigned number, or fallback when the key is
// absent or holds no number of that kind.
std::uint32_t first_unsigned(const MetadataReader& metadata, const char* key,
                             std::uint32_t fallback) {
  const MetadataElement& element = metadata.lookup(key);
  if (element.is_null() || element.height() < 1 || element.width() < 1) return fallback;
  try {
    return element.first().as_ulong();
  } catch (const Exception&) {
    return fallback;
  }
}

}  // namespace

SampleFormat sample_format(const MrSIDImage& image) {
  const MetadataReader& metadata = image.metadata();
  const std::uint32_t data_type = first_unsigned(metadata, "IMAGE::DATA_TYPE", 0);
  const std::uint32_t bits = first_unsigned(metadata, "IMAGE::BITS_PER_SAMPLE", 0);
  SampleFormat format;
  if (data_type == kDataTypeFloat) {
    format = {SAMPLE_FLOAT, 32, GDT_Float32};
  } else if (data_type == kDataTypeUShort || bits > 8) {
    format = {SAMPLE_USHORT, 16, GDT_UInt16};
  }
  if (bits > 0 && format.sample_type != SAMPLE_FLOAT) {
    // The count can only lower the width of the chosen type: 12 bits give UInt16 with 12, 4 bits
    // of data type 0 give 8-bit samples with 4 significant, and 32 bits without the float type
    // give UInt16 with 16.
    format.bits = static_cast<std::int32_t>(std::min<std::uint32_t>(bits, format.bits));
  }
  return format;
}

}  // namespace Orvex::Gdal
