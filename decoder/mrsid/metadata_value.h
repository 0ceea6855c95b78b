// One typed value of a metadata entry, with the readings that widen it.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "decoder/foundation/serializable.h"

namespace Orvex {

// Holds exactly one of the metadata types; a reading accepts its own type and
// the narrower ones of the same signedness, anything else is "Bad cast in metadata".
class MetadataValue final : public Serializable {
 public:
  // Type codes as they stand in the metadata block.
  enum Type : std::int32_t {
    TYPE_UCHAR = 1,
    TYPE_USHORT = 2,
    TYPE_ULONG = 3,
    TYPE_NONE = 4,
    TYPE_STRING = 5,
    TYPE_FLOAT = 6,
    TYPE_DOUBLE = 7,
    TYPE_SCHAR = 8,
    TYPE_SHORT = 9,
    TYPE_LONG = 10,
    TYPE_UNSET = 11,
  };

  MetadataValue() = default;

  static MetadataValue of_uchar(std::uint8_t value);
  static MetadataValue of_ushort(std::uint16_t value);
  static MetadataValue of_ulong(std::uint32_t value);
  static MetadataValue of_schar(std::int8_t value);
  static MetadataValue of_short(std::int16_t value);
  static MetadataValue of_long(std::int32_t value);
  static MetadataValue of_float(float value);
  static MetadataValue of_double(double value);
  static MetadataValue of_string(std::string value);

  void set_uchar(std::uint8_t value);
  void set_ushort(std::uint16_t value);
  void set_ulong(std::uint32_t value);
  void set_schar(std::int8_t value);
  void set_short(std::int16_t value);
  void set_long(std::int32_t value);
  void set_float(float value);
  void set_double(double value);
  void set_string(std::string value);

  std::int32_t type() const { return type_; }
  bool is_set() const { return type_ != TYPE_UNSET; }

  std::uint8_t as_uchar() const;
  std::uint16_t as_ushort() const;
  std::uint32_t as_ulong() const;
  std::int8_t as_schar() const;
  std::int16_t as_short() const;
  std::int32_t as_long() const;
  float as_float() const;
  double as_double() const;
  const std::string& as_string() const;

  // The type's name in listings; empty for types that have none (4, 11, unknown).
  static const char* type_name(std::int32_t type);

  // One type byte, then the value: numbers in byte_order, a text as its length
  // plus one (4 bytes big-endian), the text and its NUL.
  void save(std::ostream& stream, std::int32_t byte_order) const override;
  void load(std::istream& stream, std::int32_t byte_order) override;

 private:
  [[noreturn]] static void bad_cast();

  union Number {
    std::uint8_t uchar;
    std::uint16_t ushort;
    std::uint32_t ulong;
    std::int8_t schar;
    std::int16_t sshort;
    std::int32_t slong;
    float real;
    double dreal;
    std::uint64_t raw;
  };

  Number number_{.raw = 0};
  std::string text_;
  std::int32_t type_ = TYPE_UNSET;
};

}  // namespace Orvex
