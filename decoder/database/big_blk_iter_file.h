// Visits every big block of a subband in index order, whatever the region:
// the consumer skips what lies outside it.
#pragma once

#include "decoder/database/big_blk_iter.h"

namespace Orvex {

class DBInfoFile;

class BigBlkIterFile : public BigBlkIter {
 public:
  explicit BigBlkIterFile(DBInfoFile* owner);
  ~BigBlkIterFile() override;

  void start(std::int32_t subband_index, const _rectangle& region) override;
  void next() override;

 private:
  DBInfoFile* owner_;
  std::int32_t next_index_ = 0;
  std::int32_t num_blocks_ = 0;
};

}  // namespace Orvex
