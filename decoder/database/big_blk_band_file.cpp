// A band of a big block read from a file: its record's values, and the
// offsets and derived lengths of its code blocks, whose bytes it fetches on
// request.
#include "decoder/database/big_blk_band_file.h"

#include "decoder/database/db_info_file.h"
#include "decoder/foundation/invalid_argument_exception.h"

namespace Orvex {

BigBlkBandFile::BigBlkBandFile(DBInfoFile* owner) : owner_(owner) {}

BigBlkBandFile::~BigBlkBandFile() = default;

void BigBlkBandFile::check_code_block(std::int32_t i) const {
  if (empty_ || i < 0 || i >= num_code_blocks_ || static_cast<std::size_t>(i) >= lengths_.size())
    throw InvalidArgumentException("code-block index out of range");
}

std::uint32_t BigBlkBandFile::code_block_length(std::int32_t i) const {
  check_code_block(i);
  return lengths_[static_cast<std::size_t>(i)];
}

const std::uint8_t* BigBlkBandFile::read_code_block(std::int32_t i) {
  check_code_block(i);
  const std::uint32_t length = lengths_[static_cast<std::size_t>(i)];
  if (length == 0) return nullptr;
  return owner_->read_bytes(offsets_[static_cast<std::size_t>(i)], std::uint64_t{length} + 2)
      .data();
}

}  // namespace Orvex
