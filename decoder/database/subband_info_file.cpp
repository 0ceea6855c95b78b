// A subband of a file's block database: where its record lies, and the big
// blocks kept in memory once loaded.
#include "decoder/database/subband_info_file.h"

#include <utility>

namespace Orvex {

SubbandInfoFile::SubbandInfoFile(std::int32_t dither_offset_x, std::int32_t dither_offset_y,
                                 std::int32_t num_blocks, std::uint32_t subband_record_offset)
    : SubbandInfo(dither_offset_x, dither_offset_y, num_blocks),
      subband_record_offset_(subband_record_offset) {}

SubbandInfoFile::~SubbandInfoFile() = default;

BigBlk* SubbandInfoFile::kept_block(std::int32_t k) const {
  if (kept_blocks_.empty()) return nullptr;
  return kept_blocks_.at(static_cast<std::size_t>(k)).get();
}

BigBlk* SubbandInfoFile::keep_block(std::int32_t k, std::unique_ptr<BigBlk> block) {
  if (kept_blocks_.empty()) kept_blocks_.resize(static_cast<std::size_t>(num_blocks()));
  auto& slot = kept_blocks_.at(static_cast<std::size_t>(k));
  slot = std::move(block);
  return slot.get();
}

}  // namespace Orvex
