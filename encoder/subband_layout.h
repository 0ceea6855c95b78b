// Where each stored subband lies in the pyramid layout of a transformed plane.
#pragma once

#include <vector>

namespace Orvex {

// One stored subband: index 0 is the coarsest low-pass band, then for each level
// from the coarsest to the finest its bands high-pass across (k = 1, j = 0),
// high-pass down (k = 0, j = 1) and high-pass both ways (k = 1, j = 1).
struct SubbandPlace {
  int index = 0;
  int level = 0;  // the level whose image the band belongs to (1 .. nlev)
  int k = 0;      // 1: high-pass across columns
  int j = 0;      // 1: high-pass across rows
  int x0 = 0;     // top-left in the pyramid layout
  int y0 = 0;
  int width = 0;
  int height = 0;
};

// Levels the encoder may use for a picture: every level that is split must be
// at least two samples wide and high, so that no subband is empty.
int max_levels(int width, int height);

// The 3 * nlev + 1 subbands in file order.
std::vector<SubbandPlace> subband_places(int width, int height, int nlev);

}  // namespace Orvex
