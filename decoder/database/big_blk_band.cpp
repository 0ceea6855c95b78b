// One band of a big block as the coefficient decoder sees it: Huffman table,
// quantisation step and the code blocks that tile the block.
#include "decoder/database/big_blk_band.h"

namespace Orvex {

BigBlkBand::~BigBlkBand() = default;

void BigBlkBand::fetch_code_blocks(std::int32_t, std::int32_t) {}

std::shared_ptr<const void> BigBlkBand::code_block_bytes_keeper() const { return nullptr; }

std::span<const std::uint8_t> BigBlkBand::read_code_block_bytes(std::int32_t i) {
  const std::uint8_t* bytes = read_code_block(i);
  if (!bytes) return {};
  return {bytes, static_cast<std::size_t>(code_block_length(i)) + 2};
}

}  // namespace Orvex
