// Subband sizes and the bound on the number of levels.
#include "decoder/database/subband_extent.h"

#include <gtest/gtest.h>

namespace {

using Orvex::max_decomposition_levels;
using Orvex::subband_extent;
using Orvex::SubbandExtent;

TEST(SubbandExtent, SplitsEachLevelIntoLowAndHighHalves) {
  // 37 x 21 with two levels: level 1 is 19 x 11, level 2 is 10 x 6.
  const SubbandExtent expected[] = {{10, 6}, {9, 6}, {10, 5}, {9, 5}, {18, 11}, {19, 10}, {18, 10}};
  for (int s = 0; s < 7; ++s) EXPECT_EQ(subband_extent(37, 21, 2, s), expected[s]) << s;
}

TEST(SubbandExtent, SubbandsCoverThePictureExactly) {
  for (int w = 1; w <= 40; ++w)
    for (int h = 1; h <= 40; h += 3)
      for (int nlev = 0; nlev <= max_decomposition_levels(w, h); ++nlev) {
        long area = 0;
        for (int s = 0; s <= 3 * nlev; ++s) {
          const SubbandExtent e = subband_extent(w, h, nlev, s);
          area += long{e.width} * e.height;
        }
        EXPECT_EQ(area, long{w} * h) << w << " x " << h << " nlev " << nlev;
      }
}

TEST(SubbandExtent, LevelsEndWhenTheLongerSideReachesOneSample) {
  EXPECT_EQ(max_decomposition_levels(1, 1), 0);
  EXPECT_EQ(max_decomposition_levels(2, 1), 1);
  EXPECT_EQ(max_decomposition_levels(3, 3), 2);
  EXPECT_EQ(max_decomposition_levels(4, 1), 2);
  EXPECT_EQ(max_decomposition_levels(5, 2), 3);
  EXPECT_EQ(max_decomposition_levels(10, 3000), 12);
  EXPECT_EQ(max_decomposition_levels(2147483647, 1), 31);
  // The coarsest allowed level is 1 x 1 along the longer side.
  EXPECT_EQ(subband_extent(3000, 10, 12, 0), (SubbandExtent{1, 1}));
}

}  // namespace
