// Walks the big blocks of one subband that lie under a region.
#include "decoder/database/big_blk_iter.h"

namespace Orvex {

BigBlkIter::~BigBlkIter() = default;

}  // namespace Orvex
