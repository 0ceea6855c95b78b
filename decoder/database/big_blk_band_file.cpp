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
  if (!fetched_.empty() && i >= fetched_first_ && i <= fetched_last_ &&
      owner_->read_count() == fetched_read_)
    return fetched_.data() + (offsets_[static_cast<std::size_t>(i)] -
                              offsets_[static_cast<std::size_t>(fetched_first_)]);
  return owner_->read_bytes(offsets_[static_cast<std::size_t>(i)], std::uint64_t{length} + 2)
      .data();
}

std::shared_ptr<const void> BigBlkBandFile::code_block_bytes_keeper() const {
  return owner_->mapping_keeper();
}

void BigBlkBandFile::fetch_code_blocks(std::int32_t first, std::int32_t last) {
  if (first > last) return;
  check_code_block(first);
  check_code_block(last);
  // The derived lengths guarantee that the offsets never decrease and that
  // each code block ends where the next begins, so all of them and the two
  // bytes after each lie inside this one range, which the file holds.
  const std::uint64_t begin = offsets_[static_cast<std::size_t>(first)];
  const std::uint64_t end = std::uint64_t{offsets_[static_cast<std::size_t>(last)]} +
                            lengths_[static_cast<std::size_t>(last)] + 2;
  fetched_ = {};  // a failed read leaves nothing fetched
  fetched_ = owner_->read_bytes(begin, end - begin);
  fetched_first_ = first;
  fetched_last_ = last;
  fetched_read_ = owner_->read_count();
}

}  // namespace Orvex
