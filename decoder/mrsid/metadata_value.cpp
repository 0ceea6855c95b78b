// One typed value of a metadata entry, with the readings that widen it.
#include "decoder/mrsid/metadata_value.h"

#include <bit>
#include <istream>
#include <ostream>
#include <utility>

#include "decoder/foundation/data_format_exception.h"
#include "decoder/foundation/exception.h"
#include "decoder/foundation/typed_stream.h"

namespace Orvex {

namespace {

// Texts in a saved value always carry their length big-endian, whatever the
// caller's byte order.
constexpr std::int32_t kBigEndian = 1;

// A saved text is read in pieces so that a forged length cannot make us
// allocate more than the stream actually holds.
constexpr std::uint32_t kTextChunk = 4096;

// Shared by two checks in load: a stored length of 0, which leaves no room for the NUL, and a
// closing byte that is not 0.
constexpr const char* kUnterminatedTextText = "metadata text without its terminating NUL";

}  // namespace

// Every reading ends here when the held type does not fit. It never returns, which is why as_float
// needs no return value after its default case.
void MetadataValue::bad_cast() { throw Exception("Bad cast in metadata"); }

// The of_ builders start from an unset value and go through the matching setter, so clearing the
// number and recording the type stay in one place.
MetadataValue MetadataValue::of_uchar(std::uint8_t value) {
  MetadataValue v;
  v.set_uchar(value);
  return v;
}
MetadataValue MetadataValue::of_ushort(std::uint16_t value) {
  MetadataValue v;
  v.set_ushort(value);
  return v;
}
MetadataValue MetadataValue::of_ulong(std::uint32_t value) {
  MetadataValue v;
  v.set_ulong(value);
  return v;
}
MetadataValue MetadataValue::of_schar(std::int8_t value) {
  MetadataValue v;
  v.set_schar(value);
  return v;
}
MetadataValue MetadataValue::of_short(std::int16_t value) {
  MetadataValue v;
  v.set_short(value);
  return v;
}
MetadataValue MetadataValue::of_long(std::int32_t value) {
  MetadataValue v;
  v.set_long(value);
  return v;
}
MetadataValue MetadataValue::of_float(float value) {
  MetadataValue v;
  v.set_float(value);
  return v;
}
MetadataValue MetadataValue::of_double(double value) {
  MetadataValue v;
  v.set_double(value);
  return v;
}
// The text is taken by value and moved on, so a caller that passes a temporary pays for no copy.
MetadataValue MetadataValue::of_string(std::string value) {
  MetadataValue v;
  v.set_string(std::move(value));
  return v;
}

// Each setter clears the whole 8 bytes first, so the unused bytes of the
// number never carry a previous value.
void MetadataValue::set_uchar(std::uint8_t value) {
  number_.raw = 0;
  number_.uchar = value;
  type_ = TYPE_UCHAR;
}
void MetadataValue::set_ushort(std::uint16_t value) {
  number_.raw = 0;
  number_.ushort = value;
  type_ = TYPE_USHORT;
}
void MetadataValue::set_ulong(std::uint32_t value) {
  number_.raw = 0;
  number_.ulong = value;
  type_ = TYPE_ULONG;
}
void MetadataValue::set_schar(std::int8_t value) {
  number_.raw = 0;
  number_.schar = value;
  type_ = TYPE_SCHAR;
}
void MetadataValue::set_short(std::int16_t value) {
  number_.raw = 0;
  number_.sshort = value;
  type_ = TYPE_SHORT;
}
void MetadataValue::set_long(std::int32_t value) {
  number_.raw = 0;
  number_.slong = value;
  type_ = TYPE_LONG;
}
void MetadataValue::set_float(float value) {
  number_.raw = 0;
  number_.real = value;
  type_ = TYPE_FLOAT;
}
void MetadataValue::set_double(double value) {
  // A double fills all eight bytes of the union, so the assignment itself overwrites whatever was
  // there.
  number_.dreal = value;
  type_ = TYPE_DOUBLE;
}
void MetadataValue::set_string(std::string value) {
  number_.raw = 0;
  text_ = std::move(value);
  type_ = TYPE_STRING;
}

// The end of the unsigned chain: nothing narrower exists, so any other type throws.
std::uint8_t MetadataValue::as_uchar() const {
  if (type_ != TYPE_UCHAR) bad_cast();
  return number_.uchar;
}

std::uint16_t MetadataValue::as_ushort() const {
  if (type_ == TYPE_USHORT) return number_.ushort;
  return as_uchar();
}

// Each unsigned reading handles its own type and hands the rest to the next narrower one. A uchar
// of 200 passes through as_ushort to as_uchar and comes back as 200, while a signed value or a
// text falls through to bad_cast.
std::uint32_t MetadataValue::as_ulong() const {
  if (type_ == TYPE_ULONG) return number_.ulong;
  return as_ushort();
}

// The end of the signed chain, kept apart from the unsigned one: even a uchar of 5 is refused
// here.
std::int8_t MetadataValue::as_schar() const {
  if (type_ != TYPE_SCHAR) bad_cast();
  return number_.schar;
}

std::int16_t MetadataValue::as_short() const {
  if (type_ == TYPE_SHORT) return number_.sshort;
  return as_schar();
}

// Works like as_ulong for the signed types: a schar of -5 passes through as_short to as_schar and
// comes back as -5.
std::int32_t MetadataValue::as_long() const {
  if (type_ == TYPE_LONG) return number_.slong;
  return as_short();
}

// Takes integers of either signedness and floats. A double is refused rather than narrowed, as are
// texts, none and unset. A float has 24 significant bits, so larger integers may be rounded.
float MetadataValue::as_float() const {
  switch (type_) {
    case TYPE_UCHAR:
      return number_.uchar;
    case TYPE_USHORT:
      return number_.ushort;
    case TYPE_ULONG:
      // Through a 64-bit integer, so the value stays unsigned on every compiler.
      return static_cast<float>(static_cast<std::int64_t>(number_.ulong));
    case TYPE_FLOAT:
      return number_.real;
    case TYPE_SCHAR:
      return number_.schar;
    case TYPE_SHORT:
      return number_.sshort;
    case TYPE_LONG:
      return static_cast<float>(number_.slong);
    default:
      bad_cast();
  }
}

// Anything but a double is read by as_float, so a float widens exactly and a text, none or unset
// value throws there.
double MetadataValue::as_double() const {
  if (type_ == TYPE_DOUBLE) return number_.dreal;
  return as_float();
}

// The reference points into this value, so it is good only while the value lives and its text is
// not replaced.
const std::string& MetadataValue::as_string() const {
  if (type_ != TYPE_STRING) bad_cast();
  return text_;
}

const char* MetadataValue::type_name(std::int32_t type) {
  switch (type) {
    case TYPE_UCHAR:
      return "unsigned char";
    case TYPE_USHORT:
      return "unsigned short";
    case TYPE_ULONG:
      return "unsigned long";
    case TYPE_STRING:
      return "ascii string";
    case TYPE_FLOAT:
      return "float";
    case TYPE_DOUBLE:
      return "double";
    case TYPE_SCHAR:
      return "signed char";
    case TYPE_SHORT:
      return "signed short";
    case TYPE_LONG:
      return "signed long";
    default:
      return "";
  }
}

// The type byte goes first because load needs it to know how many bytes follow. All type codes, 1
// to 11, fit in that byte.
void MetadataValue::save(std::ostream& stream, std::int32_t byte_order) const {
  write_uint8(stream, static_cast<std::uint8_t>(type_), byte_order);
  switch (type_) {
    // Signed and unsigned members of one width share the same bytes, so one case serves both: a
    // schar of -1 goes out as 0xFF, and load reads it back as signed because the type byte says
    // so.
    case TYPE_UCHAR:
    case TYPE_SCHAR:
      write_uint8(stream, number_.uchar, byte_order);
      break;
    case TYPE_USHORT:
    case TYPE_SHORT:
      write_uint16(stream, number_.ushort, byte_order);
      break;
    case TYPE_ULONG:
    case TYPE_LONG:
      write_uint32(stream, number_.ulong, byte_order);
      break;
    case TYPE_FLOAT:
      // The bit pattern is written, not the number converted to an integer: 1.0f goes out as
      // 0x3F800000.
      write_uint32(stream, std::bit_cast<std::uint32_t>(number_.real), byte_order);
      break;
    case TYPE_DOUBLE:
      write_double(stream, number_.dreal, byte_order);
      break;
    case TYPE_STRING:
      // The length counts the NUL. The text abc is saved as the type byte 5, a length of 4, the
      // three letters and the NUL, nine bytes in all; an empty text has length 1.
      write_uint32(stream, static_cast<std::uint32_t>(text_.size() + 1), kBigEndian);
      stream.write(text_.data(), static_cast<std::streamsize>(text_.size()));
      write_uint8(stream, 0, byte_order);
      break;
    default:  // none and unset carry no value bytes
      break;
  }
}

// Reads what save writes, with the same byte_order. The value is built in a local and moved into
// place only at the end, so an exception leaves this object as it was, though the stream has
// already advanced.
void MetadataValue::load(std::istream& stream, std::int32_t byte_order) {
  std::uint8_t type = 0;
  read_uint8(stream, type, byte_order);
  MetadataValue loaded;
  switch (type) {
    case TYPE_UCHAR: {
      std::uint8_t v = 0;
      read_uint8(stream, v, byte_order);
      loaded.set_uchar(v);
      break;
    }
    case TYPE_SCHAR: {
      std::int8_t v = 0;
      read_int8(stream, v, byte_order);
      loaded.set_schar(v);
      break;
    }
    case TYPE_USHORT: {
      std::uint16_t v = 0;
      read_uint16(stream, v, byte_order);
      loaded.set_ushort(v);
      break;
    }
    case TYPE_SHORT: {
      std::int16_t v = 0;
      read_int16(stream, v, byte_order);
      loaded.set_short(v);
      break;
    }
    case TYPE_ULONG: {
      std::uint32_t v = 0;
      read_uint32(stream, v, byte_order);
      loaded.set_ulong(v);
      break;
    }
    case TYPE_LONG: {
      std::int32_t v = 0;
      read_int32(stream, v, byte_order);
      loaded.set_long(v);
      break;
    }
    case TYPE_FLOAT: {
      float v = 0;
      read_float(stream, v, byte_order);
      loaded.set_float(v);
      break;
    }
    case TYPE_DOUBLE: {
      double v = 0;
      read_double(stream, v, byte_order);
      loaded.set_double(v);
      break;
    }
    case TYPE_STRING: {
      std::uint32_t length = 0;
      read_uint32(stream, length, kBigEndian);
      // Must come before the loop: length is unsigned, so 0 - 1 would wrap to 4294967295 bytes to
      // read.
      if (length == 0) throw DataFormatException(kUnterminatedTextText);
      std::string text;
      for (std::uint32_t left = length - 1; left > 0;) {
        // A length of 10001 leaves 10000 bytes of text, read in pieces of 4096, 4096 and 1808.
        const std::uint32_t piece = left < kTextChunk ? left : kTextChunk;
        const std::size_t old_size = text.size();
        text.resize(old_size + piece);
        stream.read(text.data() + old_size, piece);
        // Checked after every piece, so a length larger than the stream stops the growth at the
        // first short read.
        if (!stream) throw DataFormatException("metadata text runs past the end of the data");
        left -= piece;
      }
      // Starts at 1 so that only a zero really read from the stream passes the check below.
      std::uint8_t nul = 1;
      read_uint8(stream, nul, byte_order);
      if (nul != 0) throw DataFormatException(kUnterminatedTextText);
      loaded.set_string(std::move(text));
      break;
    }
    // No setter makes a none value, so the type is written directly. An unset value needs nothing,
    // because loaded starts out unset.
    case TYPE_NONE:
      loaded.type_ = TYPE_NONE;
      break;
    case TYPE_UNSET:
      break;
    // The size of an unknown type's value cannot be told, so there is no way to skip it and go on
    // reading.
    default:
      throw DataFormatException("unknown metadata value type");
  }
  *this = std::move(loaded);
}

}  // namespace Orvex
