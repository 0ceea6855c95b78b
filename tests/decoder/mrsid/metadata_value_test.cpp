// Readings, casts and serialisation of metadata values.
#include "decoder/mrsid/metadata_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <sstream>
#include <string>

#include "decoder/foundation/exception.h"
#include "decoder/foundation/io_exception.h"

namespace Orvex {
namespace {

// Runs reading and reports whether it raised "Bad cast in metadata".
bool is_bad_cast(const std::function<void()>& reading) {
  try {
    reading();
  } catch (const Exception& e) {
    // The null test comes first because strcmp needs a real string. An Exception with another text
    // gives false, just like a reading that succeeds, so false means "no bad cast" rather than
    // "value read".
    return e.message() && std::strcmp(e.message(), "Bad cast in metadata") == 0;
  }
  return false;
}

// The constant is compared here by name; its number shows in the save test, where an unset value
// becomes the single byte 0x0b.
TEST(MetadataValue, UnsetValueHasTypeElevenAndNoReadingAcceptsIt) {
  const MetadataValue v;
  EXPECT_EQ(v.type(), MetadataValue::TYPE_UNSET);
  EXPECT_FALSE(v.is_set());
  EXPECT_TRUE(is_bad_cast([&] { v.as_uchar(); }));
  EXPECT_TRUE(is_bad_cast([&] { v.as_ulong(); }));
  EXPECT_TRUE(is_bad_cast([&] { v.as_long(); }));
  EXPECT_TRUE(is_bad_cast([&] { v.as_double(); }));
  EXPECT_TRUE(is_bad_cast([&] { v.as_string(); }));
}

// Which readings each type accepts: u = unsigned chain, s = signed chain.
struct AcceptanceCase {
  MetadataValue value;
  // The order must match the initialisers below and the checks in the loop: three unsigned
  // readings, three signed ones, then as_float (real), as_double (dreal) and as_string (text).
  bool uchar, ushort, ulong, schar, sshort, slong, real, dreal, text;
};

// An integer reading accepts its own type and narrower ones of the same signedness, never the
// other chain. as_float takes each number but a double, as_double takes each number, and as_string
// takes text alone. The number 7 fits all the numeric types, so a refusal here depends on the
// stored type and not on the size of the value.
TEST(MetadataValue, EachReadingAcceptsExactlyTheTypesOfItsRule) {
  const AcceptanceCase cases[] = {
      {MetadataValue::of_uchar(7), true, true, true, false, false, false, true, true, false},
      {MetadataValue::of_ushort(7), false, true, true, false, false, false, true, true, false},
      {MetadataValue::of_ulong(7), false, false, true, false, false, false, true, true, false},
      {MetadataValue::of_schar(7), false, false, false, true, true, true, true, true, false},
      {MetadataValue::of_short(7), false, false, false, false, true, true, true, true, false},
      {MetadataValue::of_long(7), false, false, false, false, false, true, true, true, false},
      {MetadataValue::of_float(7), false, false, false, false, false, false, true, true, false},
      {MetadataValue::of_double(7), false, false, false, false, false, false, false, true, false},
      {MetadataValue::of_string("7"), false, false, false, false, false, false, false, false, true},
  };
  for (const AcceptanceCase& c : cases) {
    SCOPED_TRACE(c.value.type());
    const MetadataValue& v = c.value;
    // is_bad_cast is true for a refusal, hence the negation before comparing with the acceptance
    // flag.
    EXPECT_EQ(!is_bad_cast([&] { v.as_uchar(); }), c.uchar);
    EXPECT_EQ(!is_bad_cast([&] { v.as_ushort(); }), c.ushort);
    EXPECT_EQ(!is_bad_cast([&] { v.as_ulong(); }), c.ulong);
    EXPECT_EQ(!is_bad_cast([&] { v.as_schar(); }), c.schar);
    EXPECT_EQ(!is_bad_cast([&] { v.as_short(); }), c.sshort);
    EXPECT_EQ(!is_bad_cast([&] { v.as_long(); }), c.slong);
    EXPECT_EQ(!is_bad_cast([&] { v.as_float(); }), c.real);
    EXPECT_EQ(!is_bad_cast([&] { v.as_double(); }), c.dreal);
    EXPECT_EQ(!is_bad_cast([&] { v.as_string(); }), c.text);
  }
}

// The values would change if a step used the wrong signedness. Read as a signed byte, 200 would
// become -56 and then 4294967240; without sign extension, the byte of -5 would become 251.
TEST(MetadataValue, WideningKeepsTheValue) {
  EXPECT_EQ(MetadataValue::of_uchar(200).as_ulong(), 200u);
  EXPECT_EQ(MetadataValue::of_ushort(60000).as_ulong(), 60000u);
  EXPECT_EQ(MetadataValue::of_short(-5).as_short(), -5);
  EXPECT_EQ(MetadataValue::of_schar(-5).as_short(), -5);
  EXPECT_EQ(MetadataValue::of_schar(-5).as_long(), -5);
  EXPECT_EQ(MetadataValue::of_short(-30000).as_long(), -30000);
  EXPECT_EQ(MetadataValue::of_long(-2000000000).as_long(), -2000000000);
}

TEST(MetadataValue, FloatReadingsConvertEveryNumericTypeButDouble) {
  EXPECT_EQ(MetadataValue::of_uchar(255).as_float(), 255.0f);
  EXPECT_EQ(MetadataValue::of_schar(-128).as_float(), -128.0f);
  EXPECT_EQ(MetadataValue::of_short(-5).as_float(), -5.0f);
  // 16777216 is 2 to the power 24, which a float still holds exactly, so plain equality is valid.
  // The next check expects rounding: 4294967295 has no float of its own and goes to 4294967296,
  // whereas a signed path would give -1.
  EXPECT_EQ(MetadataValue::of_long(-16777216).as_float(), -16777216.0f);
  // An unsigned 32-bit value stays unsigned on its way to float.
  EXPECT_EQ(MetadataValue::of_ulong(0xFFFFFFFFu).as_float(), 4294967296.0f);
  EXPECT_EQ(MetadataValue::of_float(0.25f).as_double(), 0.25);
  // The refusal goes by type: 1.5 would fit a float exactly and is still not narrowed.
  EXPECT_TRUE(is_bad_cast([] { MetadataValue::of_double(1.5).as_float(); }));
  // One third loses digits as a float, so equality shows that the double is not passed through
  // one.
  EXPECT_EQ(MetadataValue::of_double(1.0 / 3.0).as_double(), 1.0 / 3.0);
  EXPECT_EQ(MetadataValue::of_string("abc").as_string(), "abc");
}

// A value has one type at a time: after set_ushort the former text can no longer be read, and the
// unsigned readings work.
TEST(MetadataValue, SettingReplacesTypeAndValue) {
  MetadataValue v = MetadataValue::of_string("text");
  v.set_ushort(3);
  EXPECT_EQ(v.type(), MetadataValue::TYPE_USHORT);
  EXPECT_EQ(v.as_ulong(), 3u);
  EXPECT_TRUE(is_bad_cast([&] { v.as_string(); }));
}

TEST(MetadataValue, TypeNamesOfListings) {
  EXPECT_STREQ(MetadataValue::type_name(1), "unsigned char");
  EXPECT_STREQ(MetadataValue::type_name(3), "unsigned long");
  EXPECT_STREQ(MetadataValue::type_name(5), "ascii string");
  EXPECT_STREQ(MetadataValue::type_name(8), "signed char");
  EXPECT_STREQ(MetadataValue::type_name(10), "signed long");
  // Codes 4 and 11 have no name and give an empty string rather than null, so a listing can print
  // the result directly.
  EXPECT_STREQ(MetadataValue::type_name(4), "");
  EXPECT_STREQ(MetadataValue::type_name(11), "");
}

// Returns the raw bytes as a std::string, which keeps embedded zero bytes.
std::string saved(const MetadataValue& v, std::int32_t byte_order) {
  std::ostringstream out;
  v.save(out, byte_order);
  return out.str();
}

// The expected strings carry explicit lengths because several contain zero bytes, at which a plain
// literal would be cut. For "hi" the count is 1 type byte, 4 length bytes holding 2 + 1 = 3, two
// letters and the NUL: 8 bytes.
TEST(MetadataValue, SaveWritesTypeByteThenValueInTheGivenOrder) {
  EXPECT_EQ(saved(MetadataValue::of_ushort(0x1234), 1), std::string("\x02\x12\x34", 3));
  EXPECT_EQ(saved(MetadataValue::of_ushort(0x1234), 2), std::string("\x02\x34\x12", 3));
  EXPECT_EQ(saved(MetadataValue::of_float(1.0f), 1), std::string("\x06\x3f\x80\x00\x00", 5));
  EXPECT_EQ(saved(MetadataValue::of_schar(-1), 2), std::string("\x08\xff", 2));
  // A text's length plus one is big-endian whatever the caller asks for.
  EXPECT_EQ(saved(MetadataValue::of_string("hi"), 2), std::string("\x05\x00\x00\x00\x03hi\x00", 8));
  // An unset value has nothing after its type byte.
  EXPECT_EQ(saved(MetadataValue(), 1), std::string("\x0b", 1));
}

TEST(MetadataValue, SaveAndLoadRoundTripEveryTypeInBothOrders) {
  const MetadataValue values[] = {
      MetadataValue::of_uchar(200),        MetadataValue::of_ushort(65535),
      MetadataValue::of_ulong(0xDEADBEEF), MetadataValue::of_schar(-7),
      MetadataValue::of_short(-32768),     MetadataValue::of_long(-123456789),
      MetadataValue::of_float(-2.5e-3f),   MetadataValue::of_double(6.02214076e23),
      MetadataValue::of_string("WGS 84"),  MetadataValue::of_string(""),
  };
  for (std::int32_t order : {1, 2}) {
    for (const MetadataValue& v : values) {
      SCOPED_TRACE(v.type());
      std::istringstream in(saved(v, order));
      MetadataValue loaded;
      loaded.load(in, order);
      // The type must match before the value is read, as a reading of the wrong type would throw
      // and hide the real difference.
      ASSERT_EQ(loaded.type(), v.type());
      // Text refuses as_double and numbers refuse as_string, so each needs its own comparison. A
      // double holds the 32-bit integers and floats used here exactly, so one reading serves all
      // numeric types.
      if (v.type() == MetadataValue::TYPE_STRING)
        EXPECT_EQ(loaded.as_string(), v.as_string());
      else
        EXPECT_EQ(loaded.as_double(), v.as_double());
    }
  }
}

// Loading must not touch the object until a whole value has been read and checked; otherwise the
// 42 set before the call would be lost on failure.
TEST(MetadataValue, LoadRefusesBadDataAndKeepsTheOldValue) {
  // Two literals are split because a hex escape takes as many hex digits as follow: written in one
  // piece, the letters a, b and c would become part of the escape before them.
  const std::string bad[] = {
      std::string("\x0c", 1),          // unknown type code
      std::string("\x03\x00\x01", 3),  // value cut short
      std::string("\x05\xff\xff\xff\xff"
                  "abc",
                  8),                          // text longer than the data
      std::string("\x05\x00\x00\x00\x00", 5),  // text without room for its NUL
      std::string("\x05\x00\x00\x00\x02"
                  "ab",
                  7),  // NUL missing
  };
  for (const std::string& bytes : bad) {
    std::istringstream in(bytes);
    MetadataValue v = MetadataValue::of_long(42);
    // The base class is expected, so the test does not fix which kind of error each defect raises.
    EXPECT_THROW(v.load(in, 1), Exception);
    EXPECT_EQ(v.as_long(), 42);
  }
}

}  // namespace
}  // namespace Orvex
