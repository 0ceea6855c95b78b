// The block database: header values, one record per subband, the block that
// big blocks are loaded into, and the lock that a decode holds.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "decoder/database/big_blk.h"
#include "decoder/database/big_blk_iter.h"
#include "decoder/database/subband_extent.h"
#include "decoder/database/subband_info.h"
#include "decoder/foundation/counted_pointer.h"
#include "decoder/foundation/mutex.h"
#include "decoder/foundation/rectangle.h"

namespace Orvex {

class DBInfo {
 public:
  virtual ~DBInfo();
  DBInfo(const DBInfo&) = delete;
  DBInfo& operator=(const DBInfo&) = delete;

  // Bracket every use of the database after construction; a decode holds the
  // lock from its beginning to its end.
  virtual void lock();
  virtual void unlock();
  // A started iterator over the big blocks of a subband under region (a
  // rectangle in the subband's coefficient grid).
  virtual CountedPointer<BigBlkIter> make_iterator(std::int32_t subband_index,
                                                   const _rectangle& region) = 0;
  // A database for another thread while this one is open (locked): it shares
  // the header, the records, the indexes and the open file, and has its own
  // work block, reads and lock, so that decoders on several threads read one
  // file at once. It gives the same blocks as this one and stays usable after
  // this one closes. Throws IOException when this one is not open.
  virtual std::unique_ptr<DBInfo> make_worker() const = 0;

  std::int32_t width() const { return width_; }
  std::int32_t height() const { return height_; }
  std::int32_t nlev() const { return nlev_; }
  std::int32_t num_bands() const { return num_bands_; }
  std::int32_t num_subbands() const { return 3 * nlev_ + 1; }
  // Copies the three version bytes into out.
  void version(std::uint8_t out[3]) const;
  const std::array<std::uint8_t, 3>& version_bytes() const { return version_; }
  // Throws InvalidArgumentException for an index outside 0..num_subbands() - 1.
  const SubbandInfo& subband_info(std::int32_t i) const;
  // The size of subband i's coefficient grid.
  SubbandExtent subband_extent(std::int32_t i) const;

 protected:
  DBInfo();
  void check_subband_index(std::int32_t i) const;
  void check_block_index(std::int32_t subband_index, std::int32_t block_index) const;

  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::int32_t nlev_ = 0;
  std::int32_t num_bands_ = 0;
  std::array<std::uint8_t, 3> version_{};
  std::unique_ptr<BigBlk> work_block_;
  std::vector<std::unique_ptr<SubbandInfo>> subband_infos_;
  Mutex mutex_;
};

}  // namespace Orvex
