// Typed stream reads and writes in both byte orders, and their failures.
#include "decoder/foundation/typed_stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>

#include "decoder/foundation/io_exception.h"

namespace Orvex {
namespace {

// Checks the conversion between typed values and bytes in both directions. bytes_stream turns
// listed bytes into a stream to read from, and written collects what a write produces, so byte
// order is checked against fixed bytes and not only by round trips. Failed calls throw
// IOException, with a message and kind that depend on whether a file name was given. The last test
// packs bytes in memory, without a stream.
std::stringstream bytes_stream(std::initializer_list<unsigned char> bytes) {
  std::string data;
  for (unsigned char b : bytes) data += static_cast<char>(b);
  return std::stringstream(data);
}

// Hands write an empty stream and returns the bytes it left there, ready to compare with a
// literal.
std::string written(auto&& write) {
  std::ostringstream stream;
  write(stream);
  return stream.str();
}

TEST(TypedStream, ReadsBothByteOrders) {
  std::uint32_t value = 0;
  auto big = bytes_stream({0x00, 0x00, 0x01, 0x02});
  read_uint32(big, value, BYTE_ORDER_BIG_ENDIAN);
  // Big-endian gives 0x00000102, which is 256 + 2. Little-endian reads the same bytes as
  // 0x02010000, which is 33554432 + 65536.
  EXPECT_EQ(value, 258u);
  auto little = bytes_stream({0x00, 0x00, 0x01, 0x02});
  read_uint32(little, value, BYTE_ORDER_LITTLE_ENDIAN);
  EXPECT_EQ(value, 33619968u);
  // every order other than 2 is big-endian
  auto other = bytes_stream({0x00, 0x00, 0x01, 0x02});
  read_uint32(other, value, 0);
  EXPECT_EQ(value, 258u);
}

TEST(TypedStream, ReadsEveryTypeWithItsSign) {
  // The 26 bytes are split 1, 1, 2, 2, 4, 4, 4 and 8, in the order of the reads below. A read of
  // the wrong width would shift every value after it.
  auto stream =
      bytes_stream({0xFE, 0xFE, 0xFF, 0xFE, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF,
                    0xFE, 0x3F, 0xC0, 0x00, 0x00, 0xC0, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18});
  std::uint8_t u8;
  std::int8_t i8;
  std::uint16_t u16;
  std::int16_t i16;
  std::uint32_t u32;
  std::int32_t i32;
  float f;
  double d;
  read_uint8(stream, u8, 1);
  read_int8(stream, i8, 1);
  read_uint16(stream, u16, 1);
  read_int16(stream, i16, 1);
  read_uint32(stream, u32, 1);
  read_int32(stream, i32, 1);
  read_float(stream, f, 1);
  read_double(stream, d, 1);
  EXPECT_EQ(u8, 0xFE);
  // The same byte is 254 unsigned and 254 - 256 = -2 signed; the wider pairs below work alike.
  EXPECT_EQ(i8, -2);
  EXPECT_EQ(u16, 0xFFFE);
  EXPECT_EQ(i16, -2);
  EXPECT_EQ(u32, 0xFFFFFFFEu);
  EXPECT_EQ(i32, -2);
  // 0x3FC00000 has exponent 127, which means 2^0, and a fraction of one half: 1.5.
  EXPECT_EQ(f, 1.5f);
  EXPECT_EQ(d, -3.141592653589793);
}

TEST(TypedStream, WritesBothByteOrders) {
  EXPECT_EQ(written([](auto& s) { write_uint16(s, 0x1234, 1); }), "\x12\x34");
  EXPECT_EQ(written([](auto& s) { write_uint16(s, 0x1234, 2); }), "\x34\x12");
  EXPECT_EQ(written([](auto& s) { write_uint32(s, 0x01020304, 1); }), "\1\2\3\4");
  EXPECT_EQ(written([](auto& s) { write_uint32(s, 0x01020304, 2); }), "\4\3\2\1");
  EXPECT_EQ(written([](auto& s) { write_uint8(s, 0xAB, 1); }), "\xAB");
  // The length 8 is needed because the literal holds zero bytes; without it the string would end
  // at the first one.
  EXPECT_EQ(written([](auto& s) { write_double(s, 1.0, 1); }),
            std::string("\x3F\xF0\0\0\0\0\0\0", 8));
  EXPECT_EQ(written([](auto& s) { write_double(s, 1.0, 2); }),
            std::string("\0\0\0\0\0\0\xF0\x3F", 8));
}

TEST(TypedStream, RoundTripsExtremeValues) {
  for (const std::int32_t order : {1, 2}) {
    // A new stream for each order, read back in the order of the writes, since the bytes carry no
    // marks of type or order.
    std::stringstream stream;
    write_uint32(stream, 0x80000000u, order);
    write_uint16(stream, 0xFFFF, order);
    write_double(stream, -0.0, order);
    write_double(stream, NAN, order);
    std::int32_t i32;
    std::uint16_t u16;
    double negative_zero, nan;
    read_int32(stream, i32, order);
    read_uint16(stream, u16, order);
    read_double(stream, negative_zero, order);
    read_double(stream, nan, order);
    // Written unsigned as 0x80000000 and read signed, this is the lowest int32. It is spelled as a
    // difference because 2147483648 does not fit an int.
    EXPECT_EQ(i32, -2147483647 - 1);
    EXPECT_EQ(u16, 0xFFFF);
    // -0.0 == 0.0 holds and NaN equals nothing, so plain comparisons could not check these two.
    EXPECT_TRUE(std::signbit(negative_zero));
    EXPECT_TRUE(std::isnan(nan));
  }
}

TEST(TypedStream, AShortReadThrowsAndLeavesTheValue) {
  auto stream = bytes_stream({0x01, 0x02});
  std::uint32_t value = 77;
  try {
    read_uint32(stream, value, 1);
    FAIL() << "no exception";
  } catch (const IOException& e) {
    EXPECT_STREQ(e.message(), "An I/O problem has occurred.");
    EXPECT_EQ(e.kind(), IOException::KIND_NONE);
  }
  // Two of the four bytes were there, yet nothing of them reaches value: it changes only once the
  // read is complete.
  EXPECT_EQ(value, 77u);
}

TEST(TypedStream, AFailedReadNamesTheFileWhenGivenAName) {
  auto stream = bytes_stream({});
  // Left unset, as the reads below throw before giving it a value, and it is not used afterwards.
  float value;
  try {
    read_float(stream, value, 1, "C:\\img\\a.sid");
    FAIL() << "no exception";
  } catch (const IOException& e) {
    EXPECT_STREQ(e.message(), "Cannot read file C:\\img\\a.sid");
    EXPECT_EQ(e.kind(), IOException::KIND_READ);
  }
  // An empty name counts as no name, so the general message returns.
  auto empty_name = bytes_stream({});
  try {
    read_float(empty_name, value, 1, "");
    FAIL() << "no exception";
  } catch (const IOException& e) {
    EXPECT_STREQ(e.message(), "An I/O problem has occurred.");
  }
}

TEST(TypedStream, AFailedWriteThrows) {
  std::ostringstream stream;
  // With badbit set, output fails silently by default, so the write function itself has to notice
  // the state and throw.
  stream.setstate(std::ios::badbit);
  try {
    write_uint32(stream, 1, 1);
    FAIL() << "no exception";
  } catch (const IOException& e) {
    EXPECT_STREQ(e.message(), "An I/O problem has occurred.");
  }
}

TEST(ByteOrder, PacksIndependentlyOfTheHost) {
  const std::uint8_t bytes[] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  // Widths other than 2, 4 and 8 work too: three bytes fill the low 24 bits.
  EXPECT_EQ(decode_unsigned(bytes, 3, BYTE_ORDER_BIG_ENDIAN), 0x112233u);
  EXPECT_EQ(decode_unsigned(bytes, 8, BYTE_ORDER_LITTLE_ENDIAN), 0x8877665544332211u);
  std::uint8_t out[8] = {};
  encode_unsigned(0x0102030405060708u, out, 8, BYTE_ORDER_LITTLE_ENDIAN);
  EXPECT_EQ(decode_unsigned(out, 8, BYTE_ORDER_LITTLE_ENDIAN), 0x0102030405060708u);
  // The round trip above would pass even if both functions shared a wrong order; this fixes the
  // lowest byte in first place.
  EXPECT_EQ(out[0], 0x08);
  encode_unsigned(0x0102, out, 2, BYTE_ORDER_BIG_ENDIAN);
  EXPECT_EQ(out[0], 0x01);
  EXPECT_EQ(out[1], 0x02);
}

}  // namespace
}  // namespace Orvex
