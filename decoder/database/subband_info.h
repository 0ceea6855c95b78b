// What the block database knows of one subband: its dither window and its
// number of big blocks.
#pragma once

#include <cstdint>

namespace Orvex {

class SubbandInfo {
 public:
  SubbandInfo(std::int32_t dither_offset_x, std::int32_t dither_offset_y, std::int32_t num_blocks);
  virtual ~SubbandInfo();

  // The subband's window into the 128 x 128 dither pattern (bytes 0..255).
  std::int32_t dither_offset_x() const { return dither_offset_x_; }
  std::int32_t dither_offset_y() const { return dither_offset_y_; }
  std::int32_t num_blocks() const { return num_blocks_; }

 private:
  std::int32_t dither_offset_x_;
  std::int32_t dither_offset_y_;
  std::int32_t num_blocks_;
};

}  // namespace Orvex
