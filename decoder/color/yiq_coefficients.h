// The YIQ-to-RGB matrix: the inverse of the RGB-to-YIQ matrix, as exact 32-bit floats.
#pragma once

#include <bit>
#include <cstdint>

namespace Orvex {

// Each output is Y + i * I + q * Q. The bit patterns are the definition; the
// decimals beside them are rounded for reading only.
struct YiqRow {
  float i;
  float q;
};

inline constexpr YiqRow kYiqToRed{std::bit_cast<float>(std::uint32_t{0x3F71F9AE}),     // 0.9452161
                                  std::bit_cast<float>(std::uint32_t{0x3F21F9AE})};    // 0.6327161
inline constexpr YiqRow kYiqToGreen{std::bit_cast<float>(std::uint32_t{0xBE9425ED}),   // -0.2893519
                                    std::bit_cast<float>(std::uint32_t{0xBF1A12F7})};  // -0.6018519
inline constexpr YiqRow kYiqToBlue{std::bit_cast<float>(std::uint32_t{0xBF8CBDA1}),    // -1.0995370
                                   std::bit_cast<float>(std::uint32_t{0x3FDB425F})};   // 1.7129630

}  // namespace Orvex
