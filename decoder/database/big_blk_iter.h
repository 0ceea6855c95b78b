// Walks the big blocks of one subband that lie under a region.
#pragma once

#include <cstdint>

#include "decoder/database/big_blk.h"
#include "decoder/foundation/rectangle.h"

namespace Orvex {

// After start(), current() is the first block or null; after each next(), the
// following block or null. With kept blocks off every block is the same work
// block, overwritten by the next load: finish with one before calling next().
class BigBlkIter {
 public:
  virtual ~BigBlkIter();
  // region: a rectangle in the subband's coefficient grid.
  virtual void start(std::int32_t subband_index, const _rectangle& region) = 0;
  virtual void next() = 0;

  BigBlk* current() const { return current_; }
  std::int32_t subband_index() const { return subband_index_; }

 protected:
  BigBlk* current_ = nullptr;
  std::int32_t subband_index_ = 0;
};

}  // namespace Orvex
