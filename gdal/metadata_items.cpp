/*
 * Turns the metadata elements of an image into "KEY=value" strings for GDAL. Each element's values
 * are converted one by one and joined with commas, then filed by the element's dimensionality, and
 * the file version and level count are added as if they were keys.
 */
#include "gdal/metadata_items.h"

#include <cstdio>

#include "decoder/mrsid/metadata_element.h"
#include "decoder/mrsid/metadata_reader.h"
#include "decoder/mrsid/mrsid_image.h"

namespace Orvex::Gdal {
namespace {

std::string value_text(const MetadataValue& v) {
  char text[32];
  switch (v.type()) {
    case MetadataValue::TYPE_UCHAR:
    case MetadataValue::TYPE_USHORT:
    case MetadataValue::TYPE_ULONG:
      return std::to_string(v.as_ulong());
    case MetadataValue::TYPE_SCHAR:
    case MetadataValue::TYPE_SHORT:
    case MetadataValue::TYPE_LONG:
      return std::to_string(v.as_long());
    case MetadataValue::TYPE_FLOAT:
      // Nine significant digits are enough for a float to read back exactly.
      std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v.as_float()));
      return text;
    case MetadataValue::TYPE_DOUBLE:
      std::snprintf(text, sizeof text, "%.17g", v.as_double());
      return text;
    case MetadataValue::TYPE_STRING:
      return v.as_string();
    default:
      return {};
  }
}

}  // namespace

std::string element_text(const MetadataElement& element) {
  std::string text;
  // A flag rather than a test for empty text, because a value may itself be empty: "" followed by
  // "a" must give ",a".
  bool first = true;
  for (std::int32_t r = 0; r < element.height(); ++r) {
    for (const MetadataValue& v : element.row(r)) {
      if (!first) text += ',';
      text += value_text(v);
      first = false;
    }
  }
  return text;
}

MetadataItems metadata_items(const MrSIDImage& image) {
  MetadataItems items;
  for (const MetadataElement& element : image.metadata()) {
    const std::string item = element.key() + "=" + element_text(element);
    (element.dimensionality() == MetadataElement::Single ? items.single : items.arrays)
        .push_back(item);
  }
  const auto version = image.version();
  items.single.push_back("FILE_VERSION=" + std::to_string(version[0]) + "." +
                         std::to_string(version[1]) + "." + std::to_string(version[2]));
  items.single.push_back("LEVEL_COUNT=" + std::to_string(image.level_count()));
  return items;
}

}  // namespace Orvex::Gdal
