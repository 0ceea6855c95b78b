// The block database of a file with a grid index per subband, so that the
// blocks under a region are found without visiting every block.
#include "decoder/database/db_info_file_mm.h"

#include "decoder/database/big_blk_iter_mm.h"

namespace Orvex {

// Construction opens the file once, reads every block's rectangle into one grid per subband, and
// closes it again. Workers copy only the pointer to those grids, so they repeat no scan, and its
// const target lets them share it without a lock. A region query starts its iterator before
// handing it out.
DBInfoFileMM::DBInfoFileMM(const FileSpecification& file_spec, bool keep_blocks,
                           RandomAccessFile::Access access)
    : DBInfoFile(file_spec, keep_blocks, access) {
  open();
  auto grids = std::make_shared<std::vector<BlockGrid>>();
  grids->reserve(static_cast<std::size_t>(num_subbands()));
  for (std::int32_t s = 0; s < num_subbands(); ++s) grids->push_back(build_grid(s));
  // Assigned only when full, since grids_ points to a const vector that cannot grow through it.
  grids_ = std::move(grids);
  close();
}

DBInfoFileMM::DBInfoFileMM(const DBInfoFileMM& source)
    : DBInfoFile(source), grids_(source.grids_) {}

std::unique_ptr<DBInfo> DBInfoFileMM::make_worker() const {
  // The copying constructor is private, so std::make_unique could not call it.
  return std::unique_ptr<DBInfo>(new DBInfoFileMM(*this));
}

DBInfoFileMM::~DBInfoFileMM() = default;

BlockGrid DBInfoFileMM::build_grid(std::int32_t subband_index) {
  const std::int32_t n = subband_info(subband_index).num_blocks();
  std::vector<_rectangle> rects;
  rects.reserve(static_cast<std::size_t>(n));  // backed: every entry is in the file
  for (std::int32_t k = 0; k < n; ++k) {
    std::istream& in = stream();
    // Skips the four bytes per band that precede the rectangle in an entry: with 3 bands, reading
    // starts 12 bytes in.
    if (in.good())
      in.seekg(static_cast<std::streamoff>(entry_offset(subband_index, k) +
                                           4 * std::uint64_t(num_bands())));
    rects.push_back(read_block_rectangle(subband_index, k));
  }
  return BlockGrid::build(rects, subband_index);
}

const BlockGrid& DBInfoFileMM::block_grid(std::int32_t subband_index) const {
  check_subband_index(subband_index);
  return (*grids_)[static_cast<std::size_t>(subband_index)];
}

CountedPointer<BigBlkIter> DBInfoFileMM::make_iterator(std::int32_t subband_index,
                                                       const _rectangle& region) {
  check_subband_index(subband_index);
  CountedPointer<BigBlkIter> iterator(new BigBlkIterMM(this));
  iterator->start(subband_index, region);
  return iterator;
}

}  // namespace Orvex
