// The metadata writer: exact bytes of a block and agreement with the parser.
#include "encoder/metadata_writer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "decoder/foundation/invalid_argument_exception.h"
#include "decoder/mrsid/metadata_block_parser.h"

namespace Orvex {
namespace {

using V = MetadataValue;
using Bytes = std::vector<std::uint8_t>;

// Joins the pieces without separators or padding, so each expected block can be written one field
// at a time.
Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Strings are stored with a terminating zero byte, both as keys and as values.
Bytes text(const std::string& s) {
  Bytes out(s.begin(), s.end());
  out.push_back(0);
  return out;
}

// The fields follow the general entry layout: a lead word, the key, the type, the count, the
// number of extents, the extents and the values. Here that is one value, a zero of two bytes.
const Bytes kEndEntry = concat({{0, 0, 0, 0},
                                text("IMAGE::EOM"),
                                {0, 0, 0, 2},
                                {0, 0, 0, 1},
                                {0, 0, 0, 1},
                                {0, 0, 0, 1},
                                {0, 0}});

TEST(MetadataWriter, EmptyBlockIsHeaderAndEndEntry) {
  EXPECT_EQ(MetadataWriter().bytes(), concat({{0xFF, 0xD1, 0x00, 0x01, 0x00, 0x00}, kEndEntry}));
  // The constructor argument appears after the two leading bytes as a signed 16-bit big-endian
  // number: -2 gives FF FE, and the default gives 00 01.
  MetadataWriter w(-2);
  w.set_end_entry(false);
  EXPECT_EQ(w.bytes(), (Bytes{0xFF, 0xD1, 0xFF, 0xFE, 0x00, 0x00}));
}

TEST(MetadataWriter, EntriesCarryTypeCountExtentsAndBigEndianValues) {
  MetadataWriter w;
  w.set_end_entry(false);
  // The four values form a 2 x 2 table, so the entry carries count 4, two extents, then 2 and 2.
  // Negative numbers are two's complement: -2 becomes FF FE, while 256 becomes 01 00 and shows the
  // byte order.
  w.add_table("T", 2, 2, {V::of_short(-2), V::of_short(1), V::of_short(256), V::of_short(0)});
  w.add_single("S", V::of_string("ab"));
  w.add_array("F", {V::of_float(1.0f), V::of_float(-2.0f)});
  w.add_single("D", V::of_double(1.0));
  w.add_single("C", V::of_schar(-1));
  w.add_single("L", V::of_ulong(0x01020304));
  // An entry without a value still states count 1 and one extent of 1, but no value bytes follow
  // it.
  w.add_none("N");
  const Bytes header{0xFF, 0xD1, 0x00, 0x01, 0x00, 0x00};
  const Bytes expected = concat({
      header,
      {0, 0, 0, 0},
      text("T"),
      {0, 0, 0, 9},
      {0, 0, 0, 4},
      {0, 0, 0, 2},
      {0, 0, 0, 2},
      {0, 0, 0, 2},
      {0xFF, 0xFE, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00},
      {0, 0, 0, 0},
      text("S"),
      {0, 0, 0, 5},
      {0, 0, 0, 1},
      {0, 0, 0, 1},
      {0, 0, 0, 1},
      text("ab"),
      {0, 0, 0, 0},
      text("F"),
      {0, 0, 0, 6},
      {0, 0, 0, 2},
      {0, 0, 0, 1},
      {0, 0, 0, 2},
      {0x3F, 0x80, 0, 0, 0xC0, 0x00, 0, 0},
      {0, 0, 0, 0},
      text("D"),
      {0, 0, 0, 7},
      {0, 0, 0, 1},
      {0, 0, 0, 1},
      {0, 0, 0, 1},
      {0x3F, 0xF0, 0, 0, 0, 0, 0, 0},
      {0, 0, 0, 0},
      text("C"),
      {0, 0, 0, 8},
      {0, 0, 0, 1},
      {0, 0, 0, 1},
      {0, 0, 0, 1},
      {0xFF},
      {0, 0, 0, 0},
      text("L"),
      {0, 0, 0, 3},
      {0, 0, 0, 1},
      {0, 0, 0, 1},
      {0, 0, 0, 1},
      {1, 2, 3, 4},
      {0, 0, 0, 0},
      text("N"),
      {0, 0, 0, 4},
      {0, 0, 0, 1},
      {0, 0, 0, 1},
      {0, 0, 0, 1},
  });
  EXPECT_EQ(w.bytes(), expected);
}

// The fields contradict each other on purpose: the extents multiply to 6, the count says 7, and
// there is one value. add_entry must copy them unchanged, and the value takes the one byte of its
// own type although the entry names type 3.
TEST(MetadataWriter, RawEntriesAreWrittenAsGiven) {
  MetadataWriter w;
  w.set_end_entry(false);
  MetadataWriter::Entry e;
  e.key = "R";
  e.type = 3;
  e.extents = {1, 2, 3};
  e.count = 7;
  e.lead_word = 0xA1B2C3D4;
  e.values = {V::of_uchar(9)};
  w.add_entry(e);
  EXPECT_EQ(w.bytes(), concat({{0xFF, 0xD1, 0x00, 0x01, 0x00, 0x00},
                               {0xA1, 0xB2, 0xC3, 0xD4},
                               text("R"),
                               {0, 0, 0, 3},
                               {0, 0, 0, 7},
                               {0, 0, 0, 3},
                               {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3},
                               {9}}));
}

TEST(MetadataWriter, ShapedEntriesRefuseInconsistentValues) {
  MetadataWriter w;
  // An empty array has no first value from which to take a type.
  EXPECT_THROW(w.add_array("A", {}), InvalidArgumentException);
  EXPECT_THROW(w.add_array("A", {V::of_uchar(1), V::of_ushort(1)}), InvalidArgumentException);
  EXPECT_THROW(w.add_single("A", V()), InvalidArgumentException);
  // A 2 x 2 table needs four values, not three.
  EXPECT_THROW(w.add_table("A", 2, 2, {V::of_uchar(1), V::of_uchar(1), V::of_uchar(1)}),
               InvalidArgumentException);
  // The product of -1 and -3 is 3, which matches the number of values, so comparing the product
  // alone would let these extents through. Negative extents have to be refused for themselves.
  EXPECT_THROW(w.add_table("A", -1, -3, {V::of_uchar(1), V::of_uchar(1), V::of_uchar(1)}),
               InvalidArgumentException);
}

TEST(MetadataWriter, ParserReadsBackEveryTypeAndShape) {
  MetadataWriter w;
  w.add_single("U8", V::of_uchar(250));
  w.add_array("S8", {V::of_schar(-1), V::of_schar(100)});
  w.add_table("U16", 2, 2, {V::of_ushort(1), V::of_ushort(2), V::of_ushort(3), V::of_ushort(4)});
  w.add_single("S16", V::of_short(-300));
  // This value exceeds the largest signed 32-bit number, so reading it back as signed would show.
  w.add_single("U32", V::of_ulong(4000000000u));
  w.add_array("S32", {V::of_long(-1), V::of_long(2147483647)});
  w.add_single("F32", V::of_float(3.25f));
  // The magnitude lies far outside the float range, so a detour through single precision would
  // lose it.
  w.add_single("F64", V::of_double(-1e300));
  w.add_array("TXT", {V::of_string("x"), V::of_string("yz")});
  const Bytes block = w.bytes();
  // Building the string from a range keeps the zero bytes in the block, where a C string would
  // stop at the first one.
  std::istringstream in(std::string(block.begin(), block.end()));
  MetadataBlockParser parser(in, block.size());
  parser.parse();
  const std::vector<MetadataBlockParser::Entry>& entries = parser.entries();
  // The parser's own start entry, the nine, then the end entry.
  ASSERT_EQ(entries.size(), 11u);
  EXPECT_EQ(entries.front().key, "IMAGE::SOM");
  EXPECT_EQ(entries.back().key, "IMAGE::EOM");
  // Index 0 is the start entry, so the entries written above begin at index 1.
  EXPECT_EQ(entries[1].values[0].as_uchar(), 250);
  EXPECT_EQ(entries[2].values[0].as_schar(), -1);
  EXPECT_EQ(entries[2].values[1].as_schar(), 100);
  EXPECT_EQ(entries[3].extents, (std::vector<std::int32_t>{2, 2}));
  EXPECT_EQ(entries[3].values[3].as_ushort(), 4);
  EXPECT_EQ(entries[4].values[0].as_short(), -300);
  EXPECT_EQ(entries[5].values[0].as_ulong(), 4000000000u);
  EXPECT_EQ(entries[6].values[1].as_long(), 2147483647);
  EXPECT_EQ(entries[7].values[0].as_float(), 3.25f);
  EXPECT_EQ(entries[8].values[0].as_double(), -1e300);
  EXPECT_EQ(entries[9].values[1].as_string(), "yz");
  EXPECT_EQ(entries[9].type, V::TYPE_STRING);
}

}  // namespace
}  // namespace Orvex
