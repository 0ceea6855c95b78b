// Shapes, access and serialisation of metadata elements.
#include "decoder/mrsid/metadata_element.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "decoder/foundation/exception.h"
#include "decoder/foundation/geometry_exception.h"
#include "decoder/foundation/invalid_argument_exception.h"

namespace Orvex {
namespace {

// Checks a MetadataElement as a keyed grid of width x height values, from construction through
// cell access to saving and loading. Shape rules run from a table of ShapeCase rows, while the
// other tests build their own elements. In the round trip, values set through value() are saved to
// an in-memory stream and read back by another element with the same byte order. The refusal test
// saves a good element, alters its bytes and expects the load to throw.
struct ShapeCase {
  std::int32_t dimensionality, width, height;
  const char* error;  // null when the shape is accepted
};

// The exception puts this text ahead of the rule's own message, so the table below holds just the
// part that differs.
constexpr const char* kPrefix = "Invalid argument passed to function: ";

TEST(MetadataElement, ShapeRulesOfEachDimensionality) {
  const ShapeCase cases[] = {
      {MetadataElement::Single, 1, 1, nullptr},
      {MetadataElement::Single, 2, 1, "Single value MetadataElement must have width, height == 1"},
      {MetadataElement::Single, 1, 0, "Single value MetadataElement must have width, height == 1"},
      {MetadataElement::Array, 2, 1, nullptr},
      {MetadataElement::Array, 1, 1, "Array MetadataElement must have width > 1, height==1"},
      {MetadataElement::Array, 3, 2, "Array MetadataElement must have width > 1, height==1"},
      {MetadataElement::Table, 2, 3, nullptr},
      {MetadataElement::Table, 1, 4, "Table MetadataElement must have width > 1, height > 1 "},
      {MetadataElement::Table, 4, 1, "Table MetadataElement must have width > 1, height > 1 "},
      {0, 1, 1, "Illegal dimensionality specified for MetadataElement"},
      {4, 2, 2, "Illegal dimensionality specified for MetadataElement"},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.dimensionality << " " << c.width << "x" << c.height);
    if (!c.error) {
      const MetadataElement e("K", c.dimensionality, c.width, c.height);
      EXPECT_EQ(e.width(), c.width);
      EXPECT_EQ(e.height(), c.height);
      EXPECT_EQ(e.dimensionality(), c.dimensionality);
      // Reading the last row and the last cell shows that the whole grid exists after construction
      // and that its values start out unset.
      EXPECT_EQ(e.row(c.height - 1).size(), static_cast<std::size_t>(c.width));
      EXPECT_EQ(e.value(c.height - 1, c.width - 1).type(), MetadataValue::TYPE_UNSET);
      continue;
    }
    try {
      // Reaching the next line means the constructor returned. An exception of another type is not
      // caught here and fails the test.
      MetadataElement("K", c.dimensionality, c.width, c.height);
      ADD_FAILURE() << "accepted";
    } catch (const InvalidArgumentException& e) {
      EXPECT_EQ(std::string(e.message()), std::string(kPrefix) + c.error);
    }
  }
}

// A size of -1 x 1 also breaks each shape rule, and 9 is no valid dimensionality, so getting this
// message shows that the sign is checked first.
TEST(MetadataElement, NegativeSizeIsAGeometryErrorBeforeTheShapeCheck) {
  for (std::int32_t dimensionality : {1, 2, 3, 9}) {
    try {
      MetadataElement("K", dimensionality, -1, 1);
      ADD_FAILURE() << "accepted";
    } catch (const GeometryException& e) {
      EXPECT_STREQ(e.message(),
                   "Error construction a dimension object: Cannot have negative dimensions");
    }
  }
  EXPECT_THROW(MetadataElement("K", 3, 2, -2), GeometryException);
}

// The default element reports Single with size 0 x 0, a shape the other constructor refuses, so
// callers have to test is_null() before they read a value.
TEST(MetadataElement, DefaultElementIsNull) {
  const MetadataElement e;
  EXPECT_TRUE(e.is_null());
  EXPECT_EQ(e.key(), "");
  EXPECT_EQ(e.dimensionality(), MetadataElement::Single);
  EXPECT_EQ(e.width(), 0);
  EXPECT_EQ(e.height(), 0);
  // No rows: access is refused instead of reading past the end.
  EXPECT_THROW(e.first(), InvalidArgumentException);
  EXPECT_THROW(e.row(0), InvalidArgumentException);
  // An element of one unset value is not null; holding no set value is not what makes an element
  // null.
  EXPECT_FALSE(MetadataElement("K", 1, 1, 1).is_null());
}

// Indexes are row first, then column: a table of width 2 and height 3 has rows 0 to 2 and columns
// 0 to 1.
TEST(MetadataElement, ValuesAreAddressedByRowAndColumnWithinBounds) {
  MetadataElement e("T", MetadataElement::Table, 2, 3);
  e.value(1, 0) = MetadataValue::of_long(10);
  e.row(2)[1] = MetadataValue::of_long(21);
  EXPECT_EQ(e.row(1)[0].as_long(), 10);
  EXPECT_EQ(e.value(2, 1).as_long(), 21);
  EXPECT_THROW(e.value(3, 0), InvalidArgumentException);
  // Column 2 needs its own check: counted row by row, cell (0, 2) would be 0 * 2 + 2 = 2, still
  // inside the six values.
  EXPECT_THROW(e.value(0, 2), InvalidArgumentException);
  EXPECT_THROW(e.value(-1, 0), InvalidArgumentException);
}

TEST(MetadataElement, SaveAndLoadRoundTrip) {
  MetadataElement table("IMAGE::INPUT_LUT", MetadataElement::Table, 2, 2);
  table.value(0, 0) = MetadataValue::of_ushort(1);
  table.value(0, 1) = MetadataValue::of_ushort(2);
  table.value(1, 0) = MetadataValue::of_ushort(3);
  table.value(1, 1) = MetadataValue::of_ushort(4);
  for (std::int32_t order : {1, 2}) {
    std::stringstream stream;
    table.save(stream, order);
    MetadataElement loaded;
    loaded.load(stream, order);
    EXPECT_EQ(loaded.key(), "IMAGE::INPUT_LUT");
    EXPECT_EQ(loaded.dimensionality(), MetadataElement::Table);
    EXPECT_EQ(loaded.width(), 2);
    EXPECT_EQ(loaded.height(), 2);
    // Cell (1, 0) holds 3 and cell (0, 1) holds 2, so a load that swapped rows and columns would
    // show here.
    EXPECT_EQ(loaded.value(1, 0).as_ushort(), 3);
    EXPECT_EQ(loaded.value(1, 1).as_ushort(), 4);
  }
  std::stringstream stream;
  MetadataElement().save(stream, 1);
  // The target starts with a key and a value, so the null result proves that loading replaces the
  // old content.
  MetadataElement loaded("X", 1, 1, 1);
  loaded.load(stream, 1);
  EXPECT_TRUE(loaded.is_null());
}

TEST(MetadataElement, LoadRefusesAnInconsistentElement) {
  // A saved Array of 3 values whose size field claims 2 x 1.
  MetadataElement array("A", MetadataElement::Array, 3, 1);
  for (int i = 0; i < 3; ++i) array.value(0, i) = MetadataValue::of_uchar(1);
  std::stringstream stream;
  array.save(stream, 1);
  std::string bytes = stream.str();
  // Order 1 puts the high byte first, so this is the last byte of a four-byte field with four more
  // bytes after it. The claimed 2 x 1 is a legal Array shape; only the three stored values
  // contradict it.
  bytes[bytes.size() - 5] = 2;  // low byte of the stored width
  std::istringstream in(bytes);
  MetadataElement loaded;
  EXPECT_THROW(loaded.load(in, 1), Exception);
  // The failed load must leave the element as it was, here the default null one.
  EXPECT_TRUE(loaded.is_null());

  // A row count far beyond the data runs into its end rather than into memory.
  std::istringstream forged(std::string("\x7f\xff\xff\xff\x7f\xff\xff\xff", 8));
  EXPECT_THROW(loaded.load(forged, 1), Exception);
}

}  // namespace
}  // namespace Orvex
