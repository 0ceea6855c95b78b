// Visits every big block of a subband in index order, whatever the region:
// the consumer skips what lies outside it.
#include "decoder/database/big_blk_iter_file.h"

#include "decoder/database/db_info_file.h"

namespace Orvex {

BigBlkIterFile::BigBlkIterFile(DBInfoFile* owner) : owner_(owner) {}

BigBlkIterFile::~BigBlkIterFile() = default;

void BigBlkIterFile::start(std::int32_t subband_index, const _rectangle&) {
  subband_index_ = subband_index;
  num_blocks_ = owner_->subband_info(subband_index).num_blocks();
  next_index_ = 0;
  current_ = nullptr;
  next();
}

void BigBlkIterFile::next() {
  if (next_index_ < num_blocks_) {
    current_ = owner_->get_big_block(subband_index_, next_index_);
    ++next_index_;
  } else {
    current_ = nullptr;
  }
}

}  // namespace Orvex
