// The block database: header values, one record per subband, the block that
// big blocks are loaded into, and the lock that a decode holds.
#include "decoder/database/db_info.h"

#include <algorithm>

#include "decoder/foundation/invalid_argument_exception.h"

namespace Orvex {

DBInfo::DBInfo() = default;

DBInfo::~DBInfo() = default;

void DBInfo::lock() { mutex_.lock(); }

void DBInfo::unlock() { mutex_.unlock(); }

void DBInfo::version(std::uint8_t out[3]) const {
  std::copy(version_.begin(), version_.end(), out);
}

void DBInfo::check_subband_index(std::int32_t i) const {
  if (i < 0 || static_cast<std::size_t>(i) >= subband_infos_.size())
    throw InvalidArgumentException("subband index out of range");
}

void DBInfo::check_block_index(std::int32_t subband_index, std::int32_t block_index) const {
  check_subband_index(subband_index);
  if (block_index < 0 || block_index >= subband_infos_[subband_index]->num_blocks())
    throw InvalidArgumentException("big-block index out of range");
}

const SubbandInfo& DBInfo::subband_info(std::int32_t i) const {
  check_subband_index(i);
  return *subband_infos_[static_cast<std::size_t>(i)];
}

SubbandExtent DBInfo::subband_extent(std::int32_t i) const {
  check_subband_index(i);
  return Orvex::subband_extent(width_, height_, nlev_, i);
}

}  // namespace Orvex
