// What the block database knows of one subband: its dither window and its
// number of big blocks.
#include "decoder/database/subband_info.h"

namespace Orvex {

SubbandInfo::SubbandInfo(std::int32_t dither_offset_x, std::int32_t dither_offset_y,
                         std::int32_t num_blocks)
    : dither_offset_x_(dither_offset_x),
      dither_offset_y_(dither_offset_y),
      num_blocks_(num_blocks) {}

SubbandInfo::~SubbandInfo() = default;

}  // namespace Orvex
