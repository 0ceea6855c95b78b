// Sample type codes and their sizes.
#pragma once

#include <cstdint>

namespace Orvex {

// The types that rasters, pixels, colour tables and transformers accept.
constexpr std::uint32_t SAMPLE_UCHAR = 0;
constexpr std::uint32_t SAMPLE_USHORT = 1;
constexpr std::uint32_t SAMPLE_FLOAT = 10;

// Raised as a plain Exception where an operation meets a sample type it has no form for.
inline constexpr const char* kIllegalSampleTypeText = "Illegal sample type";

// Bytes of one sample: 1 for type 0, 2 for 1, 4 for 2 and 10, 8 for 11, and 0
// for every other code.
std::int32_t sample_type_bytes(std::uint32_t sample_type);

}  // namespace Orvex
