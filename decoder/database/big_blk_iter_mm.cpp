// Visits, through the block grid, only the big blocks whose top-left cell
// lies under a region, column by column.
#include "decoder/database/big_blk_iter_mm.h"

#include <algorithm>

#include "decoder/database/db_info_file_mm.h"

namespace Orvex {

BigBlkIterMM::BigBlkIterMM(DBInfoFileMM* owner) : owner_(owner) {}

BigBlkIterMM::~BigBlkIterMM() = default;

void BigBlkIterMM::start(std::int32_t subband_index, const _rectangle& region) {
  subband_index_ = subband_index;
  current_ = nullptr;
  first_column_ = column_ = 0;
  last_column_ = -1;
  first_row_ = row_ = 0;
  last_row_ = -1;
  const BlockGrid& grid = owner_->block_grid(subband_index);
  if (grid.num_blocks == 0) return;
  num_columns_ = grid.num_columns;
  num_rows_ = grid.num_rows;
  // The grid lookup needs coordinates of at least 0 and a non-empty range.
  const std::int32_t x0 = std::max(region.x0, 0);
  const std::int32_t y0 = std::max(region.y0, 0);
  if (region.x1 < x0 || region.y1 < y0) return;
  first_column_ = column_ =
      find_column(x0, grid.column_starts.data(), num_columns_, grid.max_column_width);
  last_column_ =
      find_column(region.x1, grid.column_starts.data(), num_columns_, grid.max_column_width);
  first_row_ = row_ = find_column(y0, grid.row_starts.data(), num_rows_, grid.max_row_height);
  last_row_ = find_column(region.y1, grid.row_starts.data(), num_rows_, grid.max_row_height);
  next();
}

void BigBlkIterMM::next() {
  const BlockGrid& grid = owner_->block_grid(subband_index_);
  while (column_ <= last_column_) {
    while (row_ <= last_row_) {
      const std::int32_t k = grid.cell(column_, row_);
      ++row_;
      if (k != BlockGrid::NoBlock) {
        current_ = owner_->get_big_block(subband_index_, k);
        return;
      }
    }
    row_ = first_row_;
    ++column_;
  }
  current_ = nullptr;
}

}  // namespace Orvex
