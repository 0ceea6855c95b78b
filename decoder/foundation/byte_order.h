// Byte orders of the stored formats, and host-independent packing of values.
#pragma once

#include <cstdint>

namespace Orvex {

// A byte order argument: 2 is least significant byte first; every other value
// means most significant byte first (the MrSID readers pass 1).
constexpr std::int32_t BYTE_ORDER_BIG_ENDIAN = 1;
constexpr std::int32_t BYTE_ORDER_LITTLE_ENDIAN = 2;

constexpr bool is_little_endian_order(std::int32_t byte_order) {
  return byte_order == BYTE_ORDER_LITTLE_ENDIAN;
}

// The value of the size bytes at bytes, in the given order; works on any host.
constexpr std::uint64_t decode_unsigned(const std::uint8_t* bytes, int size,
                                        std::int32_t byte_order) {
  std::uint64_t value = 0;
  for (int i = 0; i < size; ++i) {
    const int position = is_little_endian_order(byte_order) ? size - 1 - i : i;
    value = (value << 8) | bytes[position];
  }
  return value;
}

// Stores the low size bytes of value at bytes, in the given order.
constexpr void encode_unsigned(std::uint64_t value, std::uint8_t* bytes, int size,
                               std::int32_t byte_order) {
  for (int i = 0; i < size; ++i) {
    const int position = is_little_endian_order(byte_order) ? i : size - 1 - i;
    bytes[position] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

}  // namespace Orvex
