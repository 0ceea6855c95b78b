// Sample arrays: ownership, band moves, insertion and pixel iteration.
#include "decoder/wavelet/array2d.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decoder/foundation/exception.h"
#include "decoder/foundation/null_pointer_exception.h"

namespace {

// Checks who owns the planes of an Array2D and which samples are touched when planes are wrapped,
// moved, inserted and iterated. owned_array() builds arrays whose samples tell their band and
// index, so a misplaced copy shows as a wrong number. failure_of() turns an Orvex::Exception into
// its message, so that refusals can be compared by their exact text. Leaks and double frees are
// not asserted; they show only when the tests run under a sanitizer.
std::string failure_of(auto&& operation) {
  try {
    operation();
  } catch (const Orvex::Exception& e) {
    // A std::string must not be built from a null pointer, so an exception without a message gets
    // a text of its own.
    return e.message() ? e.message() : "<none>";
  }
  return "<no failure>";
}

// A plane filled with value*100 + index so that every sample is recognisable.
float* numbered_plane(int samples, float value) {
  // Allocated with new[] and handed out raw: whoever receives the plane has to free it, here an
  // array that takes ownership.
  float* plane = new float[samples];
  for (int i = 0; i < samples; ++i) plane[i] = value * 100 + i;
  return plane;
}

Array2DFloat owned_array(int width, int height, int nbands) {
  std::vector<float*> planes;
  // Sample 3 of band 1 is 103. The numbers stay distinct between bands only while a plane has at
  // most 100 samples.
  for (int b = 0; b < nbands; ++b) planes.push_back(numbered_plane(width * height, b));
  // The vector dies on return, so the array must keep its own copy of the plane pointers.
  return Array2DFloat(planes.data(), width, height, nbands);
}

TEST(Array2D, WrapsPlanesWithStrides) {
  float plane[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  float* planes[] = {plane};
  // Strides count samples: pixel (x, y) lies at y * 6 + x * 2, so (2, 1) is sample 10 and the odd
  // samples are skipped.
  const Array2DFloat view(planes, 3, 2, 1, 6, Array2DFloat::OWN_NONE, 2);
  EXPECT_EQ(view.width(), 3);
  EXPECT_EQ(view.height(), 2);
  EXPECT_EQ(view.row_stride(), 6);
  EXPECT_EQ(view.column_stride(), 2);
  EXPECT_FALSE(view.owns(0));
  std::vector<float> seen;
  for (Array2DFloat::BIPIterator it(view); !it.at_end(); ++it) seen.push_back(**it);
  EXPECT_EQ(seen, (std::vector<float>{0, 2, 4, 6, 8, 10}));
}

TEST(Array2D, ARowStrideOfZeroOrLessMeansTheWidth) {
  float plane[6] = {};
  float* planes[] = {plane};
  EXPECT_EQ(Array2DFloat(planes, 3, 2, 1, 0, Array2DFloat::OWN_NONE).row_stride(), 3);
  EXPECT_EQ(Array2DFloat(planes, 3, 2, 1, -4, Array2DFloat::OWN_NONE).row_stride(), 3);
}

TEST(Array2D, WrappingRefusesUnknownOwnershipAndNegativeSizes) {
  float plane[4] = {};
  float* planes[] = {plane};
  // -1 and 3 lie just outside the accepted values.
  for (const int ownership : {-1, 3, 100})
    EXPECT_EQ(failure_of([&] { Array2DFloat(planes, 2, 2, 1, 0, ownership); }),
              "Error 1 in Array2D ctor 1.");
  // The ownership is valid here, so the negative width alone causes the refusal.
  EXPECT_EQ(failure_of([&] { Array2DFloat(planes, -2, 2, 1, 0, 1); }),
            "Error 1 in Array2D ctor 1.");
  EXPECT_EQ(failure_of([] { Array2DFloat(2, -1, 1); }), "Error 1 in Array2D ctor 2.");
}

TEST(Array2D, OwnershipTwoFreesOnlyTheFirstPlane) {
  float kept[4] = {1, 2, 3, 4};
  // The first plane is on the heap and the second on the stack, so freeing both or neither is an
  // error the sanitizer can see.
  float* planes[] = {numbered_plane(4, 0), kept};
  {
    const Array2DFloat array(planes, 2, 2, 2, 0, Array2DFloat::OWN_FIRST);
    EXPECT_TRUE(array.owns(0));
    EXPECT_FALSE(array.owns(1));
  }  // the sanitizer reports a leak or a bad free if ownership is wrong
  EXPECT_EQ(kept[3], 4);
}

TEST(Array2D, BandConstructorTakesTheBandWithItsOwnership) {
  Array2DFloat source = owned_array(2, 2, 3);
  // Remembered before the move, to prove that the plane itself changes hands and is not copied.
  float* band1 = source.band(1);
  const Array2DFloat taken(source, 1);
  EXPECT_EQ(taken.nbands(), 1);
  EXPECT_EQ(taken.band(0), band1);
  EXPECT_TRUE(taken.owns(0));
  // The source must forget the plane, or both arrays would free it.
  EXPECT_EQ(source.band(1), nullptr);
  EXPECT_FALSE(source.owns(1));
  EXPECT_EQ(taken.band(0)[3], 103);
  // The source still counts three bands after giving one away, so 3 is the first index out of
  // range.
  for (const int b : {-1, 3})
    EXPECT_EQ(failure_of([&] { Array2DFloat(source, b); }), "Error 1 in Array2D ctor 3.");
}

TEST(Array2D, MovingConstructorLeavesTheSourceWithoutData) {
  Array2DFloat source = owned_array(2, 2, 2);
  float* band0 = source.band(0);
  Array2DFloat moved(std::move(source));
  EXPECT_EQ(moved.band(0), band0);
  EXPECT_FALSE(source.has_data());
  EXPECT_EQ(source.band(0), nullptr);
  Array2DFloat assigned;
  // Assignment hands on the same plane, so band0 has now passed through three arrays without a
  // copy.
  assigned = std::move(moved);
  EXPECT_EQ(assigned.band(0), band0);
  EXPECT_EQ(assigned.nbands(), 2);
}

TEST(Array2D, SetBandMovesThePlaneIntoAnArrayWithoutData) {
  Array2DFloat node(2, 2, 3);
  EXPECT_FALSE(node.has_data());
  Array2DFloat plane = owned_array(2, 2, 1);
  float* samples = plane.band(0);
  node.set_band(plane, 2);
  // One plane is enough for has_data(), although bands 0 and 1 are still empty.
  EXPECT_TRUE(node.has_data());
  EXPECT_EQ(node.band(2), samples);
  EXPECT_TRUE(node.owns(2));
  EXPECT_EQ(node.band(0), nullptr);
  EXPECT_EQ(plane.band(0), nullptr);

  // Replacing an owned plane frees the old one (checked by the sanitizer).
  Array2DFloat another = owned_array(2, 2, 1);
  node.set_band(another, 2);
  EXPECT_EQ(node.band(2)[0], 0);
}

// Describes the array offered to set_band() and the band it is meant for.
struct SetBandCase {
  const char* name;
  int width, height, nbands, row_stride, column_stride, band;
};

class SetBandRefusal : public testing::TestWithParam<SetBandCase> {};

TEST_P(SetBandRefusal, RaisesItsStatus) {
  const SetBandCase& c = GetParam();
  // Only a shape: 4 x 3 with two bands, row stride 4 and column stride 1. The offered array has to
  // match it.
  Array2DFloat node(4, 3, 2);
  std::vector<float> storage(200);
  // All bands share one buffer, which works because the array owns none of them and is refused
  // before any sample matters.
  std::vector<float*> planes(static_cast<std::size_t>(c.nbands), storage.data());
  Array2DFloat one(planes.data(), c.width, c.height, c.nbands, c.row_stride, Array2DFloat::OWN_NONE,
                   c.column_stride);
  EXPECT_EQ(failure_of([&] { node.set_band(one, c.band); }), "Error 1 in Array2D<T>::set_band().");
  EXPECT_FALSE(node.has_data());
}

// The matching set would be 4, 3, 1, 4, 1, 0; each case departs from it in one number.
INSTANTIATE_TEST_SUITE_P(Mismatches, SetBandRefusal,
                         testing::Values(SetBandCase{"Width", 5, 3, 1, 4, 1, 0},
                                         SetBandCase{"Height", 4, 2, 1, 4, 1, 0},
                                         SetBandCase{"RowStride", 4, 3, 1, 8, 1, 0},
                                         SetBandCase{"ColumnStride", 4, 3, 1, 4, 2, 0},
                                         SetBandCase{"TwoBands", 4, 3, 2, 4, 1, 0},
                                         SetBandCase{"BandTooLarge", 4, 3, 1, 4, 1, 2},
                                         SetBandCase{"NegativeBand", 4, 3, 1, 4, 1, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Array2D, InsertCopiesIntoPlaceAndEmptiesTheSource) {
  Array2DFloat dest(5, 4, 2);
  dest.allocate_planes();
  Array2DFloat window = owned_array(2, 3, 2);
  // Fits exactly into the lower right corner: 3 + 2 = 5 columns and 1 + 3 = 4 rows.
  window.insert(dest, 3, 1);
  EXPECT_FALSE(window.has_data());
  for (int b = 0; b < 2; ++b) {
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 5; ++x) {
        const bool inside = x >= 3 && y >= 1;
        // For band 1 at x = 4, y = 2 this gives 100 + 1 * 2 + 1 = 103. Outside the window the
        // zeros from allocate_planes() must remain.
        const float expected = inside ? b * 100 + (y - 1) * 2 + (x - 3) : 0;
        EXPECT_EQ(dest.band(b)[y * 5 + x], expected) << b << " " << x << " " << y;
      }
    }
  }
}

TEST(Array2D, InsertIntoAStridedDestination) {
  std::vector<float> storage(40, -1);
  float* planes[] = {storage.data()};
  // Pixel (x, y) lies at y * 10 + x * 2, so the window's corner at (1, 1) lands on sample 12.
  Array2DFloat dest(planes, 3, 3, 1, 10, Array2DFloat::OWN_NONE, 2);
  Array2DFloat window = owned_array(2, 2, 1);
  window.insert(dest, 1, 1);
  EXPECT_EQ(storage[10 + 2], 0);
  EXPECT_EQ(storage[10 + 4], 1);
  EXPECT_EQ(storage[20 + 2], 2);
  EXPECT_EQ(storage[20 + 4], 3);
  EXPECT_EQ(storage[10 + 3], -1);  // between columns nothing is written
}

struct InsertCase {
  const char* name;
  int x, y, source_bands;
  const char* failure;
};

class InsertRefusal : public testing::TestWithParam<InsertCase> {};

TEST_P(InsertRefusal, RaisesItsStatusAndWritesNothing) {
  const InsertCase& c = GetParam();
  Array2DFloat dest(10, 10, 1);
  dest.allocate_planes();
  Array2DFloat source = owned_array(3, 3, c.source_bands);
  EXPECT_EQ(failure_of([&] { source.insert(dest, c.x, c.y); }), c.failure);
  // A refused insert leaves the source its planes, whereas a successful one empties it.
  EXPECT_TRUE(source.has_data());
  for (int i = 0; i < 100; ++i) EXPECT_EQ(dest.band(0)[i], 0);
}

// The source is 3 x 3 and the destination 10 x 10, so column 8 would need 11 columns. For the huge
// column, adding the width would overflow an int, so the check must not rely on that sum. The band
// count case has a valid position and therefore reaches the second error.
INSTANTIATE_TEST_SUITE_P(
    Cases, InsertRefusal,
    testing::Values(InsertCase{"PastTheRight", 8, 0, 1, "Error 1 in Array2D::insert()."},
                    InsertCase{"PastTheBottom", 0, 8, 1, "Error 1 in Array2D::insert()."},
                    InsertCase{"NegativeColumn", -1, 0, 1, "Error 1 in Array2D::insert()."},
                    InsertCase{"NegativeRow", 0, -1, 1, "Error 1 in Array2D::insert()."},
                    InsertCase{"HugeColumn", 2147483647, 0, 1, "Error 1 in Array2D::insert()."},
                    InsertCase{"BandCount", 0, 0, 2, "Error 2 in Array2D::insert()."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Array2D, InsertWithoutPlanesThrowsNullPointerException) {
  Array2DFloat dest(4, 4, 1);  // no planes yet
  Array2DFloat source = owned_array(2, 2, 1);
  // Position and band count are fine, so the missing planes are the only cause left.
  EXPECT_THROW(source.insert(dest, 0, 0), Orvex::NullPointerException);
}

TEST(Array2D, AllocateAndFill) {
  Array2D<int> indices(3, 2, 2);
  indices.allocate_planes();
  EXPECT_TRUE(indices.owns(1));
  EXPECT_EQ(indices.row_stride(), 3);
  indices.fill(7);
  for (int b = 0; b < 2; ++b)
    for (int i = 0; i < 6; ++i) EXPECT_EQ(indices.band(b)[i], 7);
  indices.allocate_planes();  // fresh zeroed planes; the old ones are freed
  EXPECT_EQ(indices.band(0)[5], 0);

  // Constructing is possible because no plane is allocated yet. The size is about 4.6e18 samples
  // of 4 bytes, more than a signed 64-bit byte count can hold, and the message depends on the
  // sample type.
  Array2D<int> huge(2147483647, 2147483647, 1);
  EXPECT_EQ(failure_of([&] { huge.allocate_planes(); }),
            "Fatal error encountered in Array2D::create_int_array().");
  Array2DFloat huge_float(2147483647, 2147483647, 1);
  EXPECT_EQ(failure_of([&] { huge_float.allocate_planes(); }),
            "Fatal error encountered in Array2D::create_float_array().");
}

TEST(BIPIterator, VisitsPixelByPixelWithBandsInOrderOrReversed) {
  const Array2DFloat array = owned_array(2, 2, 3);
  std::vector<float> forward;
  // The iterator yields a pointer to the sample, null at the end, so *it serves as the loop
  // condition and **it as the value.
  for (Array2DFloat::BIPIterator it(array); *it; ++it) forward.push_back(**it);
  EXPECT_EQ(forward, (std::vector<float>{0, 100, 200, 1, 101, 201, 2, 102, 202, 3, 103, 203}));
  std::vector<float> reversed;
  // Only the bands within a pixel are reversed; the pixels keep their order.
  for (Array2DFloat::BIPIterator it(array, true); *it; ++it) reversed.push_back(**it);
  EXPECT_EQ(reversed, (std::vector<float>{200, 100, 0, 201, 101, 1, 202, 102, 2, 203, 103, 3}));
}

TEST(BIPIterator, HasNothingToVisitWithoutPlanes) {
  const Array2DFloat shape(2, 2, 1);
  Array2DFloat::BIPIterator it(shape);
  EXPECT_EQ(it.current(), nullptr);
  // Advancing an iterator that has nothing to visit must leave it at the end.
  ++it;
  EXPECT_TRUE(it.at_end());
  Array2DFloat partial = owned_array(2, 2, 2);
  // Takes band 1 away and leaves band 0 in place. One missing plane is enough to stop the
  // iteration, which would otherwise reach a null plane at the second sample.
  const Array2DFloat taken(partial, 1);
  EXPECT_TRUE(Array2DFloat::BIPIterator(partial).at_end());
}

}  // namespace
