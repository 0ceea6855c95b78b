// Colour tables: entries, copies and the nearest-colour search.
#include "decoder/image/clut.h"

#include <gtest/gtest.h>

#include <vector>

#include "decoder/foundation/exception.h"
#include "decoder/image/pixel.h"

namespace Orvex {
namespace {

Clut three_colours() {
  const std::uint8_t entries[] = {0, 0, 0, 255, 0, 0, 0, 0, 255};
  return Clut(ColorSpace(COLORSPACE_RGB), 3, SAMPLE_UCHAR, entries);
}

std::int32_t nearest(const Clut& table, std::vector<std::uint8_t> pixel) {
  return table.nearest(pixel.data());
}

TEST(Clut, NearestEntryKeepsTheLowerIndexOnTies) {
  const Clut table = three_colours();
  // Squared distances decide: 5*5 + 10*10 = 125 to red at index 1, against 62600 to black.
  EXPECT_EQ(nearest(table, {250, 10, 0}), 1);
  EXPECT_EQ(nearest(table, {10, 10, 10}), 0);
  // 127^2 + 128^2 from entries 1 and 2 alike.
  EXPECT_EQ(nearest(table, {128, 0, 128}), 1);
  // One step more of blue breaks the tie: 128^2 + 126^2 = 32260 to blue against 127^2 + 129^2 =
  // 32770 to red.
  EXPECT_EQ(nearest(table, {128, 0, 129}), 2);
}

TEST(Clut, EmptyTableAnswersMinusOne) {
  EXPECT_EQ(nearest(Clut(), {1, 2, 3}), -1);
  EXPECT_EQ(Clut().count(), 0u);
  EXPECT_EQ(Clut().entry(0), nullptr);
}

TEST(Clut, DistancesOfTwoToTheThirtyOneAreNeverChosen) {
  const std::uint16_t far[] = {65535, 65535, 65535};
  const Clut table(ColorSpace(COLORSPACE_RGB), 1, SAMPLE_USHORT, far);
  const std::uint16_t black[] = {0, 0, 0};
  // Three channels at 65535^2 sum to about 1.29e10, beyond 2^31, so the search gives -1 although
  // the table has an entry; callers must handle -1 for filled tables too.
  EXPECT_EQ(table.nearest(black), -1);
  const std::uint16_t near_it[] = {65000, 65535, 65535};
  // One channel 535 away gives 286225, well under the limit.
  EXPECT_EQ(table.nearest(near_it), 0);
}

TEST(Clut, FloatEntries) {
  const float entries[] = {0.5f, 100.25f};
  const Clut table(ColorSpace(COLORSPACE_GRAYSCALE), 2, SAMPLE_FLOAT, entries);
  const float sample = 60.0f;
  EXPECT_EQ(table.nearest(&sample), 1);
}

TEST(Clut, IllegalSampleType) {
  try {
    Clut(ColorSpace(COLORSPACE_RGB), 3, 2, nullptr);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.message(), "Illegal sample type");
  }
}

TEST(Clut, ACopySearchesItsOwnEntries) {
  const Clut original = three_colours();
  Clut copy;
  copy = original;
  std::uint8_t* entry1 = static_cast<std::uint8_t*>(copy.entry(1));
  entry1[0] = 0;
  entry1[1] = 255;  // entry 1 of the copy is green now
  // In the copy, black is 62600 away and green 122525, so the answer moves from 1 to 0.
  EXPECT_EQ(nearest(copy, {250, 10, 0}), 0);
  EXPECT_EQ(nearest(copy, {0, 250, 0}), 1);
  EXPECT_EQ(nearest(original, {250, 10, 0}), 1);
}

TEST(Clut, SelfAssignmentChangesNothing) {
  Clut table = three_colours();
  const void* entries = table.entry(0);
  Clut& same = table;
  table = same;
  // The address must stay the same, so pointers obtained from entry() earlier remain usable after
  // a self-assignment.
  EXPECT_EQ(table.entry(0), entries);
  EXPECT_EQ(table.count(), 3u);
  EXPECT_EQ(nearest(table, {250, 10, 0}), 1);
}

TEST(Clut, SetEntryCopiesAPixel) {
  // Null entries give a zero-filled table, which the check on entry 0 below relies on.
  Clut table(ColorSpace(COLORSPACE_RGB), 2, SAMPLE_UCHAR, nullptr);
  const std::uint8_t white[] = {255, 255, 255};
  ImageBufferInfo rgb;
  table.set_entry(1, Pixel(white, rgb, 0.0f, 0.0f));
  EXPECT_EQ(static_cast<const std::uint8_t*>(table.entry(1))[2], 255);
  EXPECT_EQ(static_cast<const std::uint8_t*>(table.entry(0))[2], 0);
  // Index 2 equals the count and is one past the last entry.
  EXPECT_THROW(table.set_entry(2, Pixel(white, rgb, 0.0f, 0.0f)), Exception);
}

}  // namespace
}  // namespace Orvex
