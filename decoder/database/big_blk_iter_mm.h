// Visits, through the block grid, only the big blocks whose top-left cell
// lies under a region, column by column.
#pragma once

#include "decoder/database/big_blk_iter.h"

namespace Orvex {

class DBInfoFileMM;

class BigBlkIterMM : public BigBlkIter {
 public:
  explicit BigBlkIterMM(DBInfoFileMM* owner);
  ~BigBlkIterMM() override;

  // The region is clipped to coordinates of at least 0; a region left empty
  // visits nothing.
  void start(std::int32_t subband_index, const _rectangle& region) override;
  void next() override;

 private:
  DBInfoFileMM* owner_;
  std::int32_t num_columns_ = 0;
  std::int32_t first_column_ = 0;
  std::int32_t last_column_ = -1;
  std::int32_t column_ = 0;
  std::int32_t num_rows_ = 0;
  std::int32_t first_row_ = 0;
  std::int32_t last_row_ = -1;
  std::int32_t row_ = 0;
};

}  // namespace Orvex
