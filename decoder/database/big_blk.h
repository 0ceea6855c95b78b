// A big block: one rectangle of a subband's coefficient grid with one band
// object per band.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "decoder/database/big_blk_band.h"
#include "decoder/foundation/rectangle.h"

namespace Orvex {

class DBInfo;

class BigBlk {
 public:
  // All band objects start null; the rectangle starts empty.
  BigBlk(DBInfo* owner, std::int32_t num_bands);
  virtual ~BigBlk();
  BigBlk(const BigBlk&) = delete;
  BigBlk& operator=(const BigBlk&) = delete;

  DBInfo* owner() const { return owner_; }
  void set_index(std::int32_t index) { index_ = index; }
  // The block's index within its subband.
  std::int32_t index() const { return index_; }
  void set_rect(const _rectangle& rect) { rect_ = rect; }
  _rectangle rect() const { return rect_; }
  std::int32_t num_bands() const { return static_cast<std::int32_t>(bands_.size()); }
  // Replaces (and deletes) band object i.
  void set_band_object(std::int32_t i, std::unique_ptr<BigBlkBand> band);
  BigBlkBand* band(std::int32_t i) const;

 private:
  DBInfo* owner_;
  std::int32_t index_ = 0;
  _rectangle rect_;
  std::vector<std::unique_ptr<BigBlkBand>> bands_;
};

}  // namespace Orvex
