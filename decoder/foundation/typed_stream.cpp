// Typed reads and writes of byte streams, each in an explicit byte order.
#include "decoder/foundation/typed_stream.h"

#include <bit>

#include "decoder/foundation/io_exception.h"

namespace Orvex {
namespace {

// Moves fixed-size numbers between streams and memory through two helpers, one for writing and one
// for reading. Each typed function widens its value to, or narrows it from, a 64-bit unsigned
// integer, while the helper handles the byte order and turns stream failures into IOException.
// Signed and floating-point values travel as their bit patterns.
template <int Size>
void write_bytes(std::ostream& stream, std::uint64_t value, std::int32_t byte_order) {
  std::uint8_t bytes[Size];
  encode_unsigned(value, bytes, Size, byte_order);
  stream.write(reinterpret_cast<const char*>(bytes), Size);
  // A stream that had already failed before the call also ends here, since write() then does
  // nothing and the state stays failed.
  if (!stream) throw IOException();
}

// Consumes exactly Size bytes or throws. Because it throws before returning, the callers'
// assignments to out never run on failure. A short read has still used up the bytes that were
// left.
template <int Size>
std::uint64_t read_bytes(std::istream& stream, std::int32_t byte_order, const char* name) {
  std::uint8_t bytes[Size];
  stream.read(reinterpret_cast<char*>(bytes), Size);
  if (!stream || stream.gcount() != Size) {
    // The name serves only the error message; null and empty both select the exception without a
    // name.
    if (name && *name) throw IOException(name, IOException::KIND_READ);
    throw IOException();
  }
  return decode_unsigned(bytes, Size, byte_order);
}

}  // namespace

void write_uint8(std::ostream& stream, std::uint8_t value, std::int32_t byte_order) {
  write_bytes<1>(stream, value, byte_order);
}

void write_uint16(std::ostream& stream, std::uint16_t value, std::int32_t byte_order) {
  write_bytes<2>(stream, value, byte_order);
}

void write_uint32(std::ostream& stream, std::uint32_t value, std::int32_t byte_order) {
  write_bytes<4>(stream, value, byte_order);
}

void write_double(std::ostream& stream, double value, std::int32_t byte_order) {
  // The cast keeps the bits, where a numeric conversion would drop the fraction: 1.0 is written as
  // 0x3ff0000000000000.
  write_bytes<8>(stream, std::bit_cast<std::uint64_t>(value), byte_order);
}

void read_uint8(std::istream& stream, std::uint8_t& out, std::int32_t byte_order,
                const char* name) {
  out = static_cast<std::uint8_t>(read_bytes<1>(stream, byte_order, name));
}

void read_int8(std::istream& stream, std::int8_t& out, std::int32_t byte_order, const char* name) {
  // Narrowing reinterprets the byte as two's complement, so 0xff is read as 255 and stored as -1.
  out = static_cast<std::int8_t>(read_bytes<1>(stream, byte_order, name));
}

void read_uint16(std::istream& stream, std::uint16_t& out, std::int32_t byte_order,
                 const char* name) {
  out = static_cast<std::uint16_t>(read_bytes<2>(stream, byte_order, name));
}

void read_int16(std::istream& stream, std::int16_t& out, std::int32_t byte_order,
                const char* name) {
  out = static_cast<std::int16_t>(read_bytes<2>(stream, byte_order, name));
}

void read_uint32(std::istream& stream, std::uint32_t& out, std::int32_t byte_order,
                 const char* name) {
  out = static_cast<std::uint32_t>(read_bytes<4>(stream, byte_order, name));
}

void read_int32(std::istream& stream, std::int32_t& out, std::int32_t byte_order,
                const char* name) {
  out = static_cast<std::int32_t>(read_bytes<4>(stream, byte_order, name));
}

void read_float(std::istream& stream, float& out, std::int32_t byte_order, const char* name) {
  // bit_cast needs operands of equal size, hence the narrowing to 32 bits first; 0x3f800000
  // becomes 1.0.
  out = std::bit_cast<float>(static_cast<std::uint32_t>(read_bytes<4>(stream, byte_order, name)));
}

void read_double(std::istream& stream, double& out, std::int32_t byte_order, const char* name) {
  out = std::bit_cast<double>(read_bytes<8>(stream, byte_order, name));
}

void read_object(std::istream& stream, Loadable& object, std::int32_t byte_order) {
  object.load(stream, byte_order);
}

}  // namespace Orvex
