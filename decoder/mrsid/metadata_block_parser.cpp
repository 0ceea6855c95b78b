// Reads the entries of a metadata block: its header, then keyed, typed values
// up to the entry named "IMAGE::EOM".
#include "decoder/mrsid/metadata_block_parser.h"

#include <istream>
#include <string>
#include <utility>

#include "decoder/foundation/data_format_exception.h"
#include "decoder/foundation/typed_stream.h"

namespace Orvex {

namespace {

// Decodes a metadata block from a stream into a list in which each key occurs once. parse() stores
// a start entry, checks the header and then calls read_entry until that returns false. read_entry
// takes the key, type, count and extents, and leaves the values to read_values, which first bounds
// them by the bytes left. The methods share one stream position, so the fields must be read in
// exactly their stored order. store() keeps entries_ and index_of_key_ in step, the map giving
// each key's place in the list.
constexpr std::int32_t kBigEndian = 1;
constexpr std::int16_t kNewestVersion = 1;
const char* const kStartKey = "IMAGE::SOM";
const char* const kEndKey = "IMAGE::EOM";
constexpr const char* kMissingMarkerText = "metadata block marker missing";
constexpr const char* kBadKeyText = "metadata key";

// Bytes that one value of type occupies at the least (a text is at least its NUL).
std::uint32_t minimum_value_size(std::int32_t type) {
  switch (type) {
    case MetadataValue::TYPE_UCHAR:
    case MetadataValue::TYPE_SCHAR:
    case MetadataValue::TYPE_STRING:
      return 1;
    case MetadataValue::TYPE_USHORT:
    case MetadataValue::TYPE_SHORT:
      return 2;
    case MetadataValue::TYPE_ULONG:
    case MetadataValue::TYPE_LONG:
    case MetadataValue::TYPE_FLOAT:
      return 4;
    case MetadataValue::TYPE_DOUBLE:
      return 8;
    default:
      // Zero marks a type without a known size; read_values refuses it before reading a value.
      return 0;
  }
}

}  // namespace

// The stream is held by reference, so it must outlive the parser.
MetadataBlockParser::MetadataBlockParser(std::istream& in, std::uint64_t stream_length)
    : in_(in), stream_length_(stream_length) {}

void MetadataBlockParser::parse() {
  // The reader opens every block with a start entry of its own; a start entry
  // in the file replaces it like any repeated key.
  Entry start;
  start.key = kStartKey;
  start.type = MetadataValue::TYPE_USHORT;
  start.extents = {1};
  start.values = {MetadataValue::of_ushort(1)};
  // Stored before the header is read, so entries() holds it even when read_header throws.
  store(std::move(start));

  read_header();
  // A block without an end entry cannot keep this loop running: once the stream has run out,
  // read_key throws.
  while (read_entry()) {
  }
}

void MetadataBlockParser::read_header() {
  std::uint8_t first = 0;
  std::uint8_t second = 0;
  read_uint8(in_, first, kBigEndian);
  if (first != 0xFF) throw DataFormatException(kMissingMarkerText);
  read_uint8(in_, second, kBigEndian);
  if (second != 0xD1) throw DataFormatException(kMissingMarkerText);
  std::int16_t version = 0;
  read_int16(in_, version, kBigEndian);
  if (version > kNewestVersion) throw DataFormatException("metadata block version");
  // The value has no use here, but it must be consumed for the first entry to start at the right
  // byte.
  std::uint16_t unused = 0;
  read_uint16(in_, unused, kBigEndian);
}

bool MetadataBlockParser::read_entry() {
  // This word is not examined; reading it moves the stream on to the key.
  std::uint32_t lead_word = 0;
  read_uint32(in_, lead_word, kBigEndian);
  Entry entry;
  entry.key = read_key();
  read_int32(in_, entry.type, kBigEndian);
  std::uint32_t count = 0;
  read_uint32(in_, count, kBigEndian);
  std::uint32_t extent_count = 0;
  read_uint32(in_, extent_count, kBigEndian);
  if (extent_count > kMaxExtents) throw DataFormatException("metadata entry extents");

  std::int64_t product = 1;  // no extent at all stands for one value
  for (std::uint32_t i = 0; i < extent_count; ++i) {
    std::int32_t extent = 0;
    read_int32(in_, extent, kBigEndian);
    if (extent < 0) throw DataFormatException("metadata entry extent");
    entry.extents.push_back(extent);
    product *= extent;  // two non-negative int32 values cannot overflow 64 bits
  }

  // Worked out now because store() below is given the entry by move, after which its key can no
  // longer be compared.
  const bool last = entry.key == kEndKey;
  // Such an entry gets no count check and no value bytes are read for it. If it bears the end key,
  // it still ends the block.
  if (entry.type == MetadataValue::TYPE_NONE) return !last;  // nothing to keep

  // Extents 3 and 4 need a count of 12, an entry without extents needs a count of 1, and an extent
  // of 0 needs a count of 0.
  if (product != static_cast<std::int64_t>(count))
    throw DataFormatException("metadata entry count");
  entry.values = read_values(entry.type, count);
  store(std::move(entry));
  return !last;
}

std::string MetadataBlockParser::read_key() {
  std::string key;
  for (;;) {
    char c = 0;
    if (!in_.get(c)) throw DataFormatException(kBadKeyText);
    if (c == '\0') return key;
    // Tested after the NUL, so a key of exactly kMaxKeyLength characters is accepted and only one
    // more character throws.
    if (key.size() == kMaxKeyLength) throw DataFormatException(kBadKeyText);
    key.push_back(c);
  }
}

std::vector<MetadataValue> MetadataBlockParser::read_values(std::int32_t type,
                                                            std::uint32_t count) {
  // For a text this is only a lower bound, so read_text must still notice the end of the data by
  // itself.
  const std::uint32_t size = minimum_value_size(type);
  if (size == 0) throw DataFormatException("metadata entry type");
  // Checked before anything is allocated: the values must fit in the file.
  if (static_cast<std::uint64_t>(count) * size > bytes_left())
    throw DataFormatException("metadata values");
  std::vector<MetadataValue> values;
  // The check above limits this reservation: with 80 bytes left, at most 10 doubles or 80 texts
  // get this far.
  values.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) values.push_back(read_value(type));
  return values;
}

MetadataValue MetadataBlockParser::read_value(std::int32_t type) {
  switch (type) {
    case MetadataValue::TYPE_UCHAR: {
      std::uint8_t v = 0;
      read_uint8(in_, v, kBigEndian);
      return MetadataValue::of_uchar(v);
    }
    case MetadataValue::TYPE_SCHAR: {
      std::int8_t v = 0;
      read_int8(in_, v, kBigEndian);
      return MetadataValue::of_schar(v);
    }
    case MetadataValue::TYPE_USHORT: {
      std::uint16_t v = 0;
      read_uint16(in_, v, kBigEndian);
      return MetadataValue::of_ushort(v);
    }
    case MetadataValue::TYPE_SHORT: {
      std::int16_t v = 0;
      read_int16(in_, v, kBigEndian);
      return MetadataValue::of_short(v);
    }
    case MetadataValue::TYPE_ULONG: {
      std::uint32_t v = 0;
      read_uint32(in_, v, kBigEndian);
      return MetadataValue::of_ulong(v);
    }
    case MetadataValue::TYPE_LONG: {
      std::int32_t v = 0;
      read_int32(in_, v, kBigEndian);
      return MetadataValue::of_long(v);
    }
    case MetadataValue::TYPE_FLOAT: {
      float v = 0;
      read_float(in_, v, kBigEndian);
      return MetadataValue::of_float(v);
    }
    case MetadataValue::TYPE_DOUBLE: {
      double v = 0;
      read_double(in_, v, kBigEndian);
      return MetadataValue::of_double(v);
    }
    default:
      // Only TYPE_STRING arrives here, since read_values has refused the types that
      // minimum_value_size does not know.
      return MetadataValue::of_string(read_text());
  }
}

std::string MetadataBlockParser::read_text() {
  std::string text;
  // getline consumes the NUL without storing it. A NUL in the very last byte of the file is
  // accepted, because getline stops there before it meets the end.
  std::getline(in_, text, '\0');
  // Running into the end of the file means the NUL was never found.
  if (in_.eof() || !in_) throw DataFormatException("metadata text");
  return text;
}

std::uint64_t MetadataBlockParser::bytes_left() {
  // tellg gives -1 on a failed stream. That, or a position beyond the stated length, counts as
  // nothing left, which also keeps the subtraction from wrapping.
  const std::streamoff position = in_.tellg();
  if (position < 0 || static_cast<std::uint64_t>(position) > stream_length_) return 0;
  return stream_length_ - static_cast<std::uint64_t>(position);
}

std::vector<MetadataBlockParser::Entry> MetadataBlockParser::take_entries() {
  // The index has to go with the entries; otherwise a later store() of a known key would assign to
  // a place that no longer exists.
  index_of_key_.clear();
  return std::move(entries_);
}

void MetadataBlockParser::store(Entry entry) {
  // emplace leaves a known key's index alone, and a new key gets the place that push_back is about
  // to fill. Storing A, B, A in an empty list puts the second A in place 0 and leaves B in place
  // 1.
  const auto [found, inserted] = index_of_key_.emplace(entry.key, entries_.size());
  if (inserted)
    entries_.push_back(std::move(entry));
  else
    entries_[found->second] = std::move(entry);
}

}  // namespace Orvex
