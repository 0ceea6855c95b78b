// One band of a big block as the coefficient decoder sees it: Huffman table,
// quantisation step and the code blocks that tile the block.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "decoder/foundation/dimension.h"

namespace Orvex {

class BigBlkBand {
 public:
  virtual ~BigBlkBand();
  // The band has no data in this block (its band offset is 0).
  virtual bool is_empty() const = 0;
  // The 16 counts of codes of length 1..16 (BITS).
  virtual const std::uint8_t* code_length_counts() const = 0;
  // The symbols in code order (HUFFVAL); num_symbols() of them.
  virtual const std::uint8_t* symbol_table() const = 0;
  virtual float quant_step() const = 0;
  virtual _dimension<std::int32_t> code_block_size() const = 0;
  virtual std::int32_t num_code_blocks() const = 0;
  // The bytes of code block i, followed by the two bytes a decoder may fetch
  // beyond them; null for a code block of no bytes. Valid until the next read
  // through the same database.
  virtual const std::uint8_t* read_code_block(std::int32_t i) = 0;
  // The number of symbols: the sum of the counts.
  virtual std::int32_t num_symbols() const = 0;
  // The length of code block i in bytes, without the two extra bytes.
  virtual std::uint32_t code_block_length(std::int32_t i) const = 0;

  // A hint that code blocks first..last are read next: a band that reads them
  // from a file may fetch all their bytes at once. Their pointers then stay
  // valid until the next read through the same database or the next hint.
  virtual void fetch_code_blocks(std::int32_t first, std::int32_t last);

  // read_code_block(i) with its extent: length + 2 bytes, or none.
  std::span<const std::uint8_t> read_code_block_bytes(std::int32_t i);

  // What keeps the bytes of read_code_block valid past the next read for as long as it is
  // held (a mapping of the file), or null where they are read into a buffer that the next
  // read reuses.
  virtual std::shared_ptr<const void> code_block_bytes_keeper() const;
};

}  // namespace Orvex
