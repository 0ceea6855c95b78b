/*
 * Builds the encoder's metadata block and turns text into typed values. Each entry is checked just
 * before it goes to the MetadataWriter, and a refused one throws, so the caller gets no partial
 * block. Text is tried as an integer, then as a decimal number, and otherwise stays a string.
 */
#include "encoder/encoder_metadata.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

#include "encoder/encoder_error.h"
#include "encoder/metadata_writer.h"

namespace Orvex {
namespace {

constexpr std::size_t kMaxKeyLength = 100;

void check_entry(const MetadataEntry& entry) {
  if (entry.key.empty() || entry.key.size() > kMaxKeyLength) {
    throw_encoder_error("metadata keys have 1 to 100 characters: \"" + entry.key + "\"");
  }
  if (entry.key == kNoDitherKey || entry.key == "IMAGE::SOM" || entry.key == "IMAGE::EOM") {
    throw_encoder_error("the encoder writes " + entry.key + " itself");
  }
  if (entry.values.empty()) throw_encoder_error("metadata entry " + entry.key + " has no value");
  for (const MetadataValue& v : entry.values) {
    if (v.type() != entry.values[0].type()) {
      throw_encoder_error("metadata entry " + entry.key + " mixes value types");
    }
  }
}

}  // namespace

std::vector<std::uint8_t> make_metadata_block(bool dither,
                                              const std::vector<MetadataEntry>& entries) {
  MetadataWriter writer;
  if (!dither) writer.add_single(kNoDitherKey, MetadataValue::of_uchar(1));
  for (const MetadataEntry& entry : entries) {
    check_entry(entry);
    if (entry.values.size() == 1) {
      writer.add_single(entry.key, entry.values[0]);
    } else {
      writer.add_array(entry.key, entry.values);
    }
  }
  return writer.bytes();
}

MetadataValue metadata_value_from_text(const std::string& text) {
  if (!text.empty()) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    if (text[0] == '-') {
      const long long v = std::strtoll(begin, &end, 10);
      // A value below the 32-bit range falls through to the decimal attempt: "-5" becomes a long,
      // "-3000000000" a double.
      if (errno == 0 && *end == '\0' && v >= std::numeric_limits<std::int32_t>::min()) {
        return MetadataValue::of_long(static_cast<std::int32_t>(v));
      }
    } else {
      const unsigned long long v = std::strtoull(begin, &end, 10);
      // strtoull itself accepts a leading plus or space. Here "+5" goes on to become a double and
      // " 5" a string.
      if (errno == 0 && *end == '\0' && text[0] != '+' && text[0] != ' ' &&
          v <= std::numeric_limits<std::uint32_t>::max()) {
        return MetadataValue::of_ulong(static_cast<std::uint32_t>(v));
      }
    }
    // The integer attempt may have left ERANGE behind, which would spoil the next test.
    errno = 0;
    const double d = std::strtod(begin, &end);
    // strtod also reads "inf", "nan" and "0x10"; the character set keeps these as strings, and the
    // errno test does so for "1e999".
    if (errno == 0 && *end == '\0' && end != begin &&
        text.find_first_of("0123456789") != std::string::npos &&
        text.find_first_not_of("0123456789+-.eE") == std::string::npos) {
      return MetadataValue::of_double(d);
    }
  }
  return MetadataValue::of_string(text);
}

}  // namespace Orvex
