// Serialises a metadata block: the byte layout that the metadata block parser
// reads, for every value type and every shape of entry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "decoder/mrsid/metadata_value.h"

namespace Orvex {

class MetadataWriter {
 public:
  // An entry as it will stand in the block. count defaults to the number of
  // values; extents are written as given (0, 1 or 2 for a well-formed block).
  struct Entry {
    std::string key;
    std::int32_t type = MetadataValue::TYPE_NONE;
    std::vector<std::int32_t> extents;
    std::vector<MetadataValue> values;
    std::optional<std::uint32_t> count;
    std::uint32_t lead_word = 0;
  };

  // The block's version; readers accept 1 and below.
  explicit MetadataWriter(std::int16_t version = 1);

  // One value under key: one extent of 1.
  void add_single(const std::string& key, const MetadataValue& value);
  // A row of values: one extent, the number of values.
  void add_array(const std::string& key, const std::vector<MetadataValue>& values);
  // width x height values, row after row: two extents.
  void add_table(const std::string& key, std::int32_t width, std::int32_t height,
                 const std::vector<MetadataValue>& values);
  // An entry of type 4, which carries no values.
  void add_none(const std::string& key);
  // Any entry, also one that a reader must reject. The shaped adders above
  // insist that all values share one set type.
  void add_entry(Entry entry);

  // Whether the closing "IMAGE::EOM" entry is written after the others
  // (default yes); a block without it runs to the end of the file.
  void set_end_entry(bool present) { end_entry_ = present; }

  // The block: FF D1, version, a reserved 16-bit word, the entries in the order
  // they were added, then the closing entry.
  std::vector<std::uint8_t> bytes() const;

 private:
  void add_shaped(const std::string& key, std::vector<std::int32_t> extents,
                  const std::vector<MetadataValue>& values);

  std::int16_t version_;
  bool end_entry_ = true;
  std::vector<Entry> entries_;
};

}  // namespace Orvex
