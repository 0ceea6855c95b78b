// Serialises a metadata block: the byte layout that the metadata block parser
// reads, for every value type and every shape of entry.
#include "encoder/metadata_writer.h"

#include <bit>
#include <utility>

#include "decoder/foundation/invalid_argument_exception.h"

namespace Orvex {

namespace {

// Everything in a MrSID file is big-endian.
void put_u8(std::vector<std::uint8_t>& out, std::uint8_t v) { out.push_back(v); }

void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  // The high byte goes first: 0x0102 becomes 01 02.
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  // The cast keeps the low 8 bits after each shift, so no mask is needed.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void put_u64(std::vector<std::uint8_t>& out, std::uint64_t v) {
  for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void put_text(std::vector<std::uint8_t>& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
  // The closing zero byte is written for empty text too.
  out.push_back(0);
}

// Each value goes out as its own type says, so a test can also write values
// that disagree with their entry's type code.
void put_value(std::vector<std::uint8_t>& out, const MetadataValue& value) {
  // Signed values keep their two's complement bits, so a short of -2 goes out as FF FE, and
  // floating-point values keep their exact bit pattern.
  switch (value.type()) {
    case MetadataValue::TYPE_UCHAR:
      put_u8(out, value.as_uchar());
      break;
    case MetadataValue::TYPE_SCHAR:
      put_u8(out, static_cast<std::uint8_t>(value.as_schar()));
      break;
    case MetadataValue::TYPE_USHORT:
      put_u16(out, value.as_ushort());
      break;
    case MetadataValue::TYPE_SHORT:
      put_u16(out, static_cast<std::uint16_t>(value.as_short()));
      break;
    case MetadataValue::TYPE_ULONG:
      put_u32(out, value.as_ulong());
      break;
    case MetadataValue::TYPE_LONG:
      put_u32(out, static_cast<std::uint32_t>(value.as_long()));
      break;
    case MetadataValue::TYPE_FLOAT:
      put_u32(out, std::bit_cast<std::uint32_t>(value.as_float()));
      break;
    case MetadataValue::TYPE_DOUBLE:
      put_u64(out, std::bit_cast<std::uint64_t>(value.as_double()));
      break;
    case MetadataValue::TYPE_STRING:
      put_text(out, value.as_string());
      break;
    default:
      break;
  }
}

// The fixed fields come before the values. A key of one character with a single unsigned byte
// takes 4 + 2 + 4 + 4 + 4 + 4 + 1 = 23 bytes.
void put_entry(std::vector<std::uint8_t>& out, const MetadataWriter::Entry& entry) {
  put_u32(out, entry.lead_word);
  put_text(out, entry.key);
  put_u32(out, static_cast<std::uint32_t>(entry.type));
  // An explicit count overrides the number of values, which lets add_none announce one value while
  // writing none.
  put_u32(out, entry.count ? *entry.count : static_cast<std::uint32_t>(entry.values.size()));
  put_u32(out, static_cast<std::uint32_t>(entry.extents.size()));
  for (std::int32_t extent : entry.extents) put_u32(out, static_cast<std::uint32_t>(extent));
  for (const MetadataValue& value : entry.values) put_value(out, value);
}

}  // namespace

MetadataWriter::MetadataWriter(std::int16_t version) : version_(version) {}

void MetadataWriter::add_single(const std::string& key, const MetadataValue& value) {
  add_shaped(key, {1}, {value});
}

void MetadataWriter::add_array(const std::string& key, const std::vector<MetadataValue>& values) {
  add_shaped(key, {static_cast<std::int32_t>(values.size())}, values);
}

void MetadataWriter::add_table(const std::string& key, std::int32_t width, std::int32_t height,
                               const std::vector<MetadataValue>& values) {
  // Negative sizes need their own test, as -2 times -3 would match six values. The product is
  // taken in 64 bits so that it cannot overflow. A table of size zero without values passes here
  // but is refused by add_shaped.
  if (width < 0 || height < 0 ||
      static_cast<std::int64_t>(width) * height != static_cast<std::int64_t>(values.size()))
    throw InvalidArgumentException("metadata table size does not match its values");
  add_shaped(key, {width, height}, values);
}

// Builds the entry directly because add_shaped refuses an entry without values.
void MetadataWriter::add_none(const std::string& key) {
  Entry entry;
  entry.key = key;
  entry.type = MetadataValue::TYPE_NONE;
  entry.extents = {1};
  entry.count = 1;
  entries_.push_back(std::move(entry));
}

// Takes the entry as it stands, without the checks of add_shaped, so its type, count and extents
// may disagree with its values.
void MetadataWriter::add_entry(Entry entry) { entries_.push_back(std::move(entry)); }

// The common path of the single, array and table forms. The extents are not compared with the
// number of values here; add_table does that before calling.
void MetadataWriter::add_shaped(const std::string& key, std::vector<std::int32_t> extents,
                                const std::vector<MetadataValue>& values) {
  // Must come before front(), which is undefined on an empty vector.
  if (values.empty()) throw InvalidArgumentException("metadata entry without values");
  const std::int32_t type = values.front().type();
  if (type == MetadataValue::TYPE_NONE || type == MetadataValue::TYPE_UNSET)
    throw InvalidArgumentException("metadata value without a type");
  for (const MetadataValue& value : values)
    if (value.type() != type) throw InvalidArgumentException("metadata values of mixed types");
  // All checks are done by now, so a refused entry leaves entries_ unchanged.
  Entry entry;
  entry.key = key;
  entry.type = type;
  entry.extents = std::move(extents);
  entry.values = values;
  entries_.push_back(std::move(entry));
}

// Builds the block afresh on each call and changes no member, so entries may still be added
// afterwards and bytes() called again.
std::vector<std::uint8_t> MetadataWriter::bytes() const {
  std::vector<std::uint8_t> out;
  // Six bytes precede the first entry: the two marker bytes, the version and a 16-bit zero.
  put_u8(out, 0xFF);
  put_u8(out, 0xD1);
  put_u16(out, static_cast<std::uint16_t>(version_));
  put_u16(out, 0);
  for (const Entry& entry : entries_) put_entry(out, entry);
  // The end entry is made here and not stored in entries_, so it stays last whatever is added
  // later. It takes 33 bytes, 11 of them for the key and its zero byte.
  if (end_entry_) {
    Entry end;
    end.key = "IMAGE::EOM";
    end.type = MetadataValue::TYPE_USHORT;
    end.extents = {1};
    end.values = {MetadataValue::of_ushort(0)};
    put_entry(out, end);
  }
  return out;
}

}  // namespace Orvex
