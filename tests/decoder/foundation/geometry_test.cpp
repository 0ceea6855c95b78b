// Sizes, points and rectangles: construction rules, intersection, storage.
#include "decoder/foundation/geometry.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "decoder/foundation/io_exception.h"

namespace Orvex {
namespace {

// Checks which sizes and rectangles may exist, how they are stored, and how rectangles intersect
// and move. The helper runs a closure and returns the text of the GeometryException it throws, or
// "<no failure>", so that accepted and refused values can be compared in the same way; other
// exceptions pass through it. Rectangle corners are inclusive, which makes a width x1 - x0 + 1 and
// explains most of the numbers in the tables.
std::string geometry_failure(auto&& make) {
  try {
    make();
  } catch (const GeometryException& e) {
    return e.message();
  }
  return "<no failure>";
}

// Each side is checked by itself, and zero is allowed. The double case shows that -0.5 is refused
// and not first rounded to zero.
TEST(Dimension, RefusesNegativeSizes) {
  EXPECT_EQ(geometry_failure([] { _dimension<int>(-1, 0); }), kNegativeDimensionText);
  EXPECT_EQ(geometry_failure([] { _dimension<int>(0, -1); }), kNegativeDimensionText);
  EXPECT_EQ(geometry_failure([] { _dimension<double>(-0.5, 1.0); }), kNegativeDimensionText);
  const _dimension<int> zero;
  EXPECT_EQ(zero.width, 0);
  EXPECT_EQ(zero.height, 0);
}

TEST(Dimension, SavesAndLoadsInEitherByteOrder) {
  for (const std::int32_t order : {BYTE_ORDER_BIG_ENDIAN, BYTE_ORDER_LITTLE_ENDIAN}) {
    std::stringstream stream;
    _dimension<int>(258, 0x7FFFFFFF).save(stream, order);
    _dimension<double>(1.5, 1e300).save(stream, order);
    EXPECT_EQ(stream.str().size(), 8u + 16u);
    // 258 is 0x0102, so its four bytes are 00 00 01 02 in big endian and 02 01 00 00 in little
    // endian. The explicit length 4 is needed because the text contains zero bytes.
    EXPECT_EQ(stream.str().substr(0, 4),
              std::string(order == BYTE_ORDER_BIG_ENDIAN ? "\0\0\1\2" : "\2\1\0\0", 4));

    _dimension<int> ints;
    _dimension<double> doubles;
    ints.load(stream, order);
    // read_object must read the same bytes as load, here right after the eight bytes of the int
    // size.
    read_object(stream, doubles, order);
    EXPECT_EQ(ints, _dimension<int>(258, 0x7FFFFFFF));
    EXPECT_EQ(doubles, _dimension<double>(1.5, 1e300));
  }
}

// The stored width 5 is valid, but the height FFFFFFFF is -1. Both must be checked before either
// is assigned, or the width would already have changed from 7 to 5.
TEST(Dimension, RefusesAStoredNegativeSizeAndKeepsItsValue) {
  std::stringstream stream(std::string("\0\0\0\5\xFF\xFF\xFF\xFF", 8));
  _dimension<int> size(7, 8);
  EXPECT_THROW(size.load(stream, BYTE_ORDER_BIG_ENDIAN), GeometryException);
  EXPECT_EQ(size, _dimension<int>(7, 8));
}

// Six of the eight bytes are there: the width is complete and the height stops after two bytes.
TEST(Dimension, ShortDataThrowsIOException) {
  std::stringstream stream(std::string("\0\0\0\5\0\0", 6));
  _dimension<int> size;
  EXPECT_THROW(size.load(stream, BYTE_ORDER_BIG_ENDIAN), IOException);
}

TEST(Point, AddsAndSubtractsComponentwise) {
  _point p(1, 2, 3);
  p += _point(10, 20, 30);
  EXPECT_EQ(p, _point(11, 22, 33));
  p -= _point(1, 2, 3);
  EXPECT_EQ(p, _point(10, 20, 30));
}

struct RectangleCase {
  std::int32_t x0, y0, z0, x1, y1, z1;
  const char* failure;  // nullptr: valid
};

class RectangleConstruction : public testing::TestWithParam<RectangleCase> {};

TEST_P(RectangleConstruction, AcceptsOrRefuses) {
  const RectangleCase& c = GetParam();
  const std::string result =
      geometry_failure([&] { _rectangle(c.x0, c.y0, c.z0, c.x1, c.y1, c.z1); });
  EXPECT_EQ(result, c.failure ? c.failure : "<no failure>");
}

// With x0 = 0, an x1 of -1 gives width 0 and is accepted, while -2 gives width -1 and is refused.
// Both corners must lie in the same z plane. In the last row the width is 2^32, which would wrap
// to 0 in 32 bits and pass for an empty rectangle, so the check needs wider arithmetic.
INSTANTIATE_TEST_SUITE_P(
    Corners, RectangleConstruction,
    testing::Values(RectangleCase{0, 0, 0, -1, 5, 0, nullptr},  // width 0
                    RectangleCase{0, 0, 0, 5, -1, 0, nullptr},  // height 0
                    RectangleCase{0, 1, 0, -1, 0, 0, nullptr},  // the canonical empty one
                    RectangleCase{0, 0, 0, -2, 5, 0, kInvalidRectangleText},
                    RectangleCase{0, 0, 0, 5, -2, 0, kInvalidRectangleText},
                    RectangleCase{0, 0, 0, 3, 3, 1, kRectangleZPlaneText},
                    // the extent check comes before the plane check
                    RectangleCase{0, 0, 0, -2, 3, 1, kInvalidRectangleText},
                    // a width beyond 32 bits
                    RectangleCase{-2147483647 - 1, 0, 0, 2147483647, 0, 0, kInvalidRectangleText}));

// The corners x 0 to -1 and y 1 to 0 both give an extent of 0, so this form is valid though its
// end lies before its start.
TEST(Rectangle, DefaultIsTheCanonicalEmptyRectangle) {
  const _rectangle empty;
  EXPECT_EQ(empty, _rectangle(0, 1, 0, -1, 0, 0));
  EXPECT_TRUE(empty.is_empty());
  EXPECT_EQ(empty.dimension(), _dimension<int>(0, 0));
}

TEST(Rectangle, FromDimensionAndBack) {
  const _rectangle r(_dimension<int>(640, 480));
  EXPECT_EQ(r, _rectangle(0, 0, 0, 639, 479, 0));
  EXPECT_EQ(r.dimension(), _dimension<int>(640, 480));
  EXPECT_EQ(r.start(), _point(0, 0, 0));
  EXPECT_EQ(r.end(), _point(639, 479, 0));
  EXPECT_EQ(_rectangle(_point(2, 3, 0), _point(4, 9, 0)), _rectangle(2, 3, 0, 4, 9, 0));
}

TEST(Rectangle, FromANegativeDimensionThrows) {
  // Height -1 would put y1 at -2. For the smallest int, height - 1 does not fit in 32 bits, and a
  // wrapped result would look like a huge valid height.
  for (const std::int32_t negative : {-1, -2147483647 - 1}) {
    _dimension<int> size;
    size.height = negative;  // the fields are public, so nothing stops this
    EXPECT_EQ(geometry_failure([&] { static_cast<void>(_rectangle{size}); }), kInvalidRectangleText)
        << negative;
  }
}

TEST(Rectangle, DimensionOfAnInvalidRectangleThrows) {
  _rectangle r;
  // With x0 = 0 this makes the width -4. The refusal carries the text for a negative dimension,
  // not the one for an invalid rectangle.
  r.x1 = -5;  // corners are public, so a rectangle can be made invalid
  EXPECT_EQ(geometry_failure([&] { r.dimension(); }), kNegativeDimensionText);
}

struct IntersectCase {
  _rectangle a, b, expected;
};

class RectangleIntersect : public testing::TestWithParam<IntersectCase> {};

// The intersection changes r in place, so the test works on a copy of the row.
TEST_P(RectangleIntersect, KeepsTheCommonPart) {
  _rectangle r = GetParam().a;
  r.intersect(GetParam().b);
  EXPECT_EQ(r, GetParam().expected);
}

// Each axis takes the larger start and the smaller end: in the second row x runs from max(0, 5) to
// min(9, 20) and y from max(0, -3) to min(9, 4). An axis with a negative extent is reset by
// itself, x to 0 and -1, y to 1 and 0. In the first row x would run from 20 to 9, so it is reset,
// and y likewise.
INSTANTIATE_TEST_SUITE_P(
    Pairs, RectangleIntersect,
    testing::Values(IntersectCase{{0, 0, 0, 9, 9, 0}, {20, 20, 0, 30, 30, 0}, {0, 1, 0, -1, 0, 0}},
                    IntersectCase{{0, 0, 0, 9, 9, 0}, {5, -3, 0, 20, 4, 0}, {5, 0, 0, 9, 4, 0}},
                    // disjoint in x only: y keeps its common part
                    IntersectCase{{0, 0, 0, 9, 9, 0}, {20, 2, 0, 30, 5, 0}, {0, 2, 0, -1, 5, 0}},
                    // touching edges give width 0, which is kept as it is
                    IntersectCase{{0, 0, 0, 9, 9, 0}, {10, 0, 0, 19, 9, 0}, {10, 0, 0, 9, 9, 0}},
                    // z stays as it was
                    IntersectCase{{0, 0, 2, 9, 9, 2}, {1, 1, 0, 2, 2, 0}, {1, 1, 2, 2, 2, 2}}));

// The z of the point moves both corners too, so they stay in one plane, and subtracting the same
// point restores the start.
TEST(Rectangle, MovesBothCornersByAPoint) {
  _rectangle r(1, 2, 0, 3, 4, 0);
  r += _point(10, 20, 1);
  EXPECT_EQ(r, _rectangle(11, 22, 1, 13, 24, 1));
  r -= _point(10, 20, 1);
  EXPECT_EQ(r, _rectangle(1, 2, 0, 3, 4, 0));
}

}  // namespace
}  // namespace Orvex
