// The metadata block that the encoder writes: the dither flag and the caller's entries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "decoder/mrsid/metadata_value.h"

namespace Orvex {

// One entry of the caller's: a single value or a row of values of one type.
struct MetadataEntry {
  std::string key;
  std::vector<MetadataValue> values;
};

// The key that marks a picture coded without dither; readers look at its presence only.
inline constexpr const char* kNoDitherKey = "IMAGE::NO_DITHER";

// The block (FF D1 ...): IMAGE::NO_DITHER (one unsigned byte 1; entries without
// values are dropped by readers) when dither is off, then the entries in order.
// Keys that the encoder or the block itself owns (IMAGE::NO_DITHER, IMAGE::SOM,
// IMAGE::EOM), empty or longer than 100 characters, entries without values or
// with values of mixed types are refused.
std::vector<std::uint8_t> make_metadata_block(bool dither,
                                              const std::vector<MetadataEntry>& entries);

// A value from text: an integer (unsigned long, or signed long when negative), a
// decimal number (double), otherwise an ASCII string.
MetadataValue metadata_value_from_text(const std::string& text);

}  // namespace Orvex
