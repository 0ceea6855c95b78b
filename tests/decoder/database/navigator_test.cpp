// The navigator: its start at the coarsest level, level changes, the nine
// placements, exact views, the magnification bound and the decode bracket.
#include "decoder/database/mrsid_navigator.h"

#include <gtest/gtest.h>

#include <memory>

#include "decoder/database/view_limits.h"
#include "decoder/foundation/geometry_exception.h"
#include "decoder/foundation/null_pointer_exception.h"
#include "decoder/mrsid/mrsid_file.h"
#include "encoder/container_writer.h"
#include "tests/support/container_fixture.h"

namespace {

using Orvex::_rectangle;
using Orvex::MrSIDNavigator;

// Both corners are inclusive, so a view w columns wide runs from x0 to x0 + w - 1; the third
// coordinate stays 0.
_rectangle rect(int x0, int y0, int x1, int y1) { return _rectangle(x0, y0, 0, x1, y1, 0); }

// A 1000 x 700 grey picture with 4 levels; the navigator never decodes here,
// so the coded bytes need not mean anything.
class NavigatorTest : public ::testing::Test {
 protected:
  NavigatorTest()
      : file_(
            Orvex::write_container(Orvex::TestSupport::tiled_container(1000, 700, 4, 1, 256, 64))),
        sid_(Orvex::FileSpecification(file_.path().c_str())) {}

  // Declared before sid_ because members are built in this order: the container has to be on disk
  // before MrSIDFile opens its path, and sid_ is destroyed first.
  Orvex::TestSupport::ScratchFile file_;
  Orvex::MrSIDFile sid_;
};

TEST_F(NavigatorTest, StartsWithTheWholePictureAtTheCoarsestLevel) {
  MrSIDNavigator navigator(sid_.image());
  EXPECT_EQ(navigator.level(), 4);
  // Level 4 divides by 16 and rounds up: 1000 / 16 = 62.5 gives 63 columns, 700 / 16 = 43.75 gives
  // 44 rows.
  EXPECT_EQ(navigator.region(), rect(0, 0, 62, 43));
  EXPECT_EQ(navigator.min_level(), -100);
}

TEST_F(NavigatorTest, RefusesAnEmptyImageHandle) {
  EXPECT_THROW(MrSIDNavigator(Orvex::CountedPointer<Orvex::MrSIDImage>()),
               Orvex::NullPointerException);
}

TEST_F(NavigatorTest, ZoomKeepsSizeAndCentre) {
  MrSIDNavigator navigator(sid_.image());
  navigator.zoom(1);  // centre (31, 22) doubles to (62, 44)
  EXPECT_EQ(navigator.level(), 3);
  // The 63 x 44 size stays, so the left edge is 62 - 31.5 = 30.5, cut to 30, and the top is 44 -
  // 22 = 22.
  EXPECT_EQ(navigator.region(), rect(30, 22, 92, 65));
  navigator.zoom(-1);  // centre (61, 44) halves to (30, 22): the view drifts a column
  EXPECT_EQ(navigator.level(), 4);
  EXPECT_EQ(navigator.region(), rect(-1, 0, 61, 43));
}

// A level past the coarsest is clamped to 4, yet the view is still placed anew around its centre.
// For 5 columns from 5 the centre 7.5 cuts to 7, and 7 - 2.5 = 4.5 cuts to 4, one column to the
// left.
TEST_F(NavigatorTest, SetLevelBeyondTheCoarsestOnlyRecentresTheView) {
  MrSIDNavigator navigator(sid_.image());
  navigator.set_region(rect(5, 0, 9, 4));
  navigator.set_level(9);
  EXPECT_EQ(navigator.level(), 4);
  EXPECT_EQ(navigator.region(), rect(4, 0, 8, 4));

  // Another recentring would move the left edge on from 4 to 3, so the unchanged view proves the
  // early return.
  navigator.set_level(4);  // the current level: nothing at all changes
  EXPECT_EQ(navigator.region(), rect(4, 0, 8, 4));
}

TEST_F(NavigatorTest, MagnificationStopsBeforeCoordinatesOverflow) {
  MrSIDNavigator navigator(sid_.image());
  // 1000 << 20 fits in 2^30, 1000 << 21 does not.
  EXPECT_EQ(navigator.finest_level(), -20);
  // The centre is scaled once for the whole jump from 4 to -20. Recentring at each level in
  // between would lose a column on the way, as the zoom test shows.
  navigator.set_level(-1000);
  EXPECT_EQ(navigator.level(), -20);
  // The centre (31, 22) doubled 24 times, the 63 x 44 view around it.
  const int cx = 31 << 24;
  const int cy = 22 << 24;
  EXPECT_EQ(navigator.region(), rect(cx - 32, cy - 22, cx + 30, cy + 21));
}

TEST_F(NavigatorTest, MagnifyingAViewFarOffThePictureFailsAndChangesNothing) {
  MrSIDNavigator navigator(sid_.image());
  navigator.set_level(0);
  const int edge = static_cast<int>(Orvex::kViewCoordinateLimit);
  // The limit itself is still a valid coordinate, but doubling the centre, edge - 5, goes far past
  // it. The throw has to come before level or region is changed.
  navigator.set_region(rect(edge - 10, 0, edge, 10));
  EXPECT_THROW(navigator.zoom(1), Orvex::GeometryException);
  EXPECT_EQ(navigator.level(), 0);
  EXPECT_EQ(navigator.region(), rect(edge - 10, 0, edge, 10));
}

TEST_F(NavigatorTest, SetLevelThenSetSizeDriftsWhileSetRegionIsExact) {
  MrSIDNavigator drifting(sid_.image());
  drifting.set_level(0);
  // Level 0 puts the centre at (496, 352) and the left edge at 464. Read back from that view, the
  // centre column is 464 + 31.5, cut to 495, and 495 - 500 = -5; the top is 352 - 350 = 2.
  drifting.set_size(1000, 700, 1);
  // Centred on the coarsest level's centre scaled up: five columns off, two rows lost.
  EXPECT_EQ(drifting.region(), rect(-5, 2, 994, 701));

  MrSIDNavigator exact(sid_.image());
  exact.set_level(0);
  exact.set_region(rect(0, 0, 999, 699));
  EXPECT_EQ(exact.level(), 0);
  EXPECT_EQ(exact.region(), rect(0, 0, 999, 699));
}

TEST_F(NavigatorTest, SetRegionRefusesViewsBeyondTheCoordinateRange) {
  MrSIDNavigator navigator(sid_.image());
  const _rectangle before = navigator.region();
  EXPECT_THROW(navigator.set_region(rect(-2000000000, 0, 5, 5)), Orvex::GeometryException);
  EXPECT_EQ(navigator.region(), before);
}

struct Placement {
  int mode;
  _rectangle expected;
};

class NavigatorPlacementTest : public NavigatorTest,
                               public ::testing::WithParamInterface<Placement> {};

TEST_P(NavigatorPlacementTest, PlacesFiftyByTwentyInsideAHundredSquare) {
  MrSIDNavigator navigator(sid_.image());
  navigator.set_region(rect(0, 0, 99, 99));  // centre (50, 50)
  navigator.set_size(50, 20, GetParam().mode);
  EXPECT_EQ(navigator.region(), GetParam().expected);
}

// Right and bottom placements subtract the size from the inclusive last coordinate: 99 - 50 = 49
// and 99 - 20 = 79, so those views end at 98. Modes outside 1 to 9, here 0 and 10, place like mode
// 4, at the top left.
INSTANTIATE_TEST_SUITE_P(
    AllModes, NavigatorPlacementTest,
    ::testing::Values(Placement{1, rect(25, 40, 74, 59)}, Placement{2, rect(0, 40, 49, 59)},
                      Placement{3, rect(49, 40, 98, 59)}, Placement{4, rect(0, 0, 49, 19)},
                      Placement{5, rect(25, 0, 74, 19)}, Placement{6, rect(49, 0, 98, 19)},
                      Placement{7, rect(0, 79, 49, 98)}, Placement{8, rect(25, 79, 74, 98)},
                      Placement{9, rect(49, 79, 98, 98)}, Placement{0, rect(0, 0, 49, 19)},
                      Placement{10, rect(0, 0, 49, 19)}));

// The view is already 10 x 5. Placing it again would shift it in some modes: mode 3 would start at
// column 12 - 10 = 2 instead of 3.
TEST_F(NavigatorTest, SetSizeToTheCurrentSizeChangesNothing) {
  MrSIDNavigator navigator(sid_.image());
  navigator.set_region(rect(3, 7, 12, 11));
  for (int mode = 0; mode <= 10; ++mode) {
    navigator.set_size(10, 5, mode);
    EXPECT_EQ(navigator.region(), rect(3, 7, 12, 11)) << "mode " << mode;
  }
}

TEST_F(NavigatorTest, SetSizeRefusesNegativeSizes) {
  MrSIDNavigator navigator(sid_.image());
  // Each dimension is negative once while the other is valid, so both need their own check.
  EXPECT_THROW(navigator.set_size(-1, 5, 1), Orvex::GeometryException);
  EXPECT_THROW(navigator.set_size(5, -1, 1), Orvex::GeometryException);
  EXPECT_EQ(navigator.region(), rect(0, 0, 62, 43));
}

TEST_F(NavigatorTest, CentredPlacementCutsTowardZero) {
  MrSIDNavigator navigator(sid_.image());
  navigator.set_region(rect(0, 0, 0, 0));  // centre (0, 0): 0 - 2.5 cuts to -2
  navigator.set_size(5, 5, 1);
  // Rounding down instead would start the view at -3 and end it at 1.
  EXPECT_EQ(navigator.region(), rect(-2, -2, 2, 2));
}

}  // namespace
