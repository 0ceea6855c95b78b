// Reads the entries of a metadata block: its header, then keyed, typed values
// up to the entry named "IMAGE::EOM".
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <unordered_map>
#include <vector>

#include "decoder/mrsid/metadata_value.h"

namespace Orvex {

class MetadataBlockParser {
 public:
  // An entry as stored in the block: its extents (0, 1 or 2 of them) and
  // their product of values, in row-major order.
  struct Entry {
    std::string key;
    std::int32_t type = MetadataValue::TYPE_UNSET;
    std::vector<std::int32_t> extents;
    std::vector<MetadataValue> values;
  };

  static constexpr std::size_t kMaxKeyLength = 100;
  static constexpr std::uint32_t kMaxExtents = 2;

  // in stands at the first byte of the block; stream_length is the number of
  // bytes in the whole stream, which bounds every count read from it.
  MetadataBlockParser(std::istream& in, std::uint64_t stream_length);

  // Reads the block. Entries are kept as they are read (a repeated key replaces
  // the earlier entry in its place), so when a malformed piece ends the parse
  // with an exception, entries() still holds everything read before it.
  void parse();

  const std::vector<Entry>& entries() const { return entries_; }
  // Hands the entries over; the parser is empty afterwards.
  std::vector<Entry> take_entries();

 private:
  void read_header();
  // Reads one entry and stores it; false once "IMAGE::EOM" has been read.
  bool read_entry();
  std::string read_key();
  std::vector<MetadataValue> read_values(std::int32_t type, std::uint32_t count);
  MetadataValue read_value(std::int32_t type);
  std::string read_text();
  std::uint64_t bytes_left();
  void store(Entry entry);

  std::istream& in_;
  std::uint64_t stream_length_;
  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::size_t> index_of_key_;
};

}  // namespace Orvex
