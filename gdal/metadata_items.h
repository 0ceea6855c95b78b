// The file's metadata keys as GDAL metadata items.
#pragma once

#include <string>
#include <vector>

namespace Orvex {
class MetadataElement;
class MrSIDImage;
}  // namespace Orvex

namespace Orvex::Gdal {

// The domain that holds the keys whose values are arrays or tables.
inline constexpr const char* kArrayDomain = "MRSID_ARRAYS";

struct MetadataItems {
  std::vector<std::string>
      single;  // "KEY=value" of single values, plus the file's version and levels
  std::vector<std::string> arrays;  // "KEY=v0,v1,..." of arrays and tables (row after row)
};

// A value as text: numbers in decimal (doubles with 17 significant digits, so
// that they read back exactly), texts as they are.
std::string element_text(const MetadataElement& element);

MetadataItems metadata_items(const MrSIDImage& image);

}  // namespace Orvex::Gdal
