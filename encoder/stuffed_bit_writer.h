// Writes bits most significant first and stuffs a 0x00 after every 0xFF byte.
#pragma once

#include <cstdint>
#include <vector>

namespace Orvex {

// The decoder skips the byte after a loaded 0xFF when it walks a code word and
// skips it only if it is 0x00 when it reads extra bits; a 0x00 after every 0xFF
// is read back the same way by both rules.
class StuffedBitWriter {
 public:
  explicit StuffedBitWriter(std::vector<std::uint8_t>& out) : out_(out) {}

  // Appends the low `count` bits of value (count <= 24), the highest first.
  void put(std::uint32_t value, int count) {
    accumulator_ = (accumulator_ << count) | (value & ((1u << count) - 1u));
    pending_ += count;
    while (pending_ >= 8) {
      pending_ -= 8;
      emit(static_cast<std::uint8_t>(accumulator_ >> pending_));
    }
    accumulator_ &= (1u << pending_) - 1u;
  }

  // Pads the last byte with zero bits (never a marker).
  void finish() {
    if (pending_ > 0) put(0, 8 - pending_);
  }

 private:
  void emit(std::uint8_t byte) {
    out_.push_back(byte);
    if (byte == 0xFF) out_.push_back(0x00);
  }

  std::vector<std::uint8_t>& out_;
  std::uint32_t accumulator_ = 0;
  int pending_ = 0;
};

}  // namespace Orvex
