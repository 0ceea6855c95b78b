// A subband of a file's block database: where its record lies, and the big
// blocks kept in memory once loaded.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "decoder/database/big_blk.h"
#include "decoder/database/subband_info.h"

namespace Orvex {

class SubbandInfoFile : public SubbandInfo {
 public:
  SubbandInfoFile(std::int32_t dither_offset_x, std::int32_t dither_offset_y,
                  std::int32_t num_blocks, std::uint32_t subband_record_offset);
  ~SubbandInfoFile() override;

  std::uint32_t subband_record_offset() const { return subband_record_offset_; }

  // The kept block k, or null when none is kept.
  BigBlk* kept_block(std::int32_t k) const;
  // Takes ownership of block as block k; the array is made on first use.
  BigBlk* keep_block(std::int32_t k, std::unique_ptr<BigBlk> block);

 private:
  std::uint32_t subband_record_offset_;
  std::vector<std::unique_ptr<BigBlk>> kept_blocks_;
};

}  // namespace Orvex
