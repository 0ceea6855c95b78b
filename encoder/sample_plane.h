// One plane of float samples, row after row, owned by the plane.
#pragma once

#include <cstddef>
#include <vector>

namespace Orvex {

struct SamplePlane {
  SamplePlane() = default;
  SamplePlane(int w, int h)
      : width(w), height(h), samples(static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {}

  float* row(int y) { return samples.data() + static_cast<std::size_t>(y) * width; }
  const float* row(int y) const { return samples.data() + static_cast<std::size_t>(y) * width; }
  float& at(int x, int y) { return row(y)[x]; }
  float at(int x, int y) const { return row(y)[x]; }

  int width = 0;
  int height = 0;
  std::vector<float> samples;
};

}  // namespace Orvex
