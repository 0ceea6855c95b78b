/*
 * Computes how often a picture can be halved and where each band of the resulting pyramid lies;
 * low-pass sizes round up and high-pass sizes round down, so the bands tile the plane without gap
 * or overlap.
 */
#include "encoder/subband_layout.h"

namespace Orvex {

int max_levels(int width, int height) {
  int levels = 0;
  while (width >= 2 && height >= 2) {
    width = (width + 1) / 2;
    height = (height + 1) / 2;
    ++levels;
  }
  return levels;
}

std::vector<SubbandPlace> subband_places(int width, int height, int nlev) {
  // Sizes of the image at each level 0 .. nlev.
  std::vector<int> w{width};
  std::vector<int> h{height};
  for (int level = 1; level <= nlev; ++level) {
    w.push_back((w.back() + 1) / 2);
    h.push_back((h.back() + 1) / 2);
  }
  std::vector<SubbandPlace> places;
  places.push_back({0, nlev, 0, 0, 0, 0, w[nlev], h[nlev]});
  for (int level = nlev; level >= 1; --level) {
    const int low_w = w[level];
    const int low_h = h[level];
    // A level 5 samples wide splits into (5 + 1) / 2 = 3 low-pass and 5 / 2 = 2 high-pass columns.
    const int high_w = w[level - 1] / 2;
    const int high_h = h[level - 1] / 2;
    const int base = 3 * (nlev - level);
    places.push_back({base + 1, level, 1, 0, low_w, 0, high_w, low_h});
    places.push_back({base + 2, level, 0, 1, 0, low_h, low_w, high_h});
    places.push_back({base + 3, level, 1, 1, low_w, low_h, high_w, high_h});
  }
  return places;
}

}  // namespace Orvex
