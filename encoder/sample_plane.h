// One plane of float samples, row after row, owned by the plane.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "encoder/encoder_error.h"

namespace Orvex {

struct SamplePlane {
  SamplePlane() = default;
  SamplePlane(int w, int h) : width(w), height(h), samples(checked_size(w, h)) {}

  float* row(int y) { return samples.data() + static_cast<std::size_t>(y) * width; }
  const float* row(int y) const { return samples.data() + static_cast<std::size_t>(y) * width; }
  float& at(int x, int y) { return row(y)[x]; }
  float at(int x, int y) const { return row(y)[x]; }

  int width = 0;
  int height = 0;
  std::vector<float> samples;

 private:
  // w x h samples, refused where the product does not fit this machine's size_t.
  static std::size_t checked_size(int w, int h) {
    const std::uint64_t n =
        static_cast<std::uint64_t>(w < 0 ? 0 : w) * static_cast<std::uint64_t>(h < 0 ? 0 : h);
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(float)) {
      throw_encoder_error("a plane of " + std::to_string(w) + " x " + std::to_string(h) +
                          " samples is too large for this machine");
    }
    return static_cast<std::size_t>(n);
  }
};

}  // namespace Orvex
