// A band of a big block read from a file: its record's values, and the
// offsets and derived lengths of its code blocks, whose bytes it fetches on
// request.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "decoder/database/big_blk_band.h"

namespace Orvex {

class DBInfoFile;

class BigBlkBandFile : public BigBlkBand {
 public:
  // Symbol buffers of this size hold any table (a table has at most 256 symbols).
  static constexpr std::size_t kSymbolBufferSize = 256;

  explicit BigBlkBandFile(DBInfoFile* owner);
  ~BigBlkBandFile() override;

  bool is_empty() const override { return empty_; }
  const std::uint8_t* code_length_counts() const override { return counts_.data(); }
  const std::uint8_t* symbol_table() const override { return symbols_.data(); }
  float quant_step() const override { return quant_step_; }
  _dimension<std::int32_t> code_block_size() const override { return code_block_size_; }
  std::int32_t num_code_blocks() const override { return num_code_blocks_; }
  const std::uint8_t* read_code_block(std::int32_t i) override;
  std::int32_t num_symbols() const override { return num_symbols_; }
  std::uint32_t code_block_length(std::int32_t i) const override;
  // One read for the bytes of code blocks first..last, which lie in the file
  // one after the other.
  void fetch_code_blocks(std::int32_t first, std::int32_t last) override;
  std::shared_ptr<const void> code_block_bytes_keeper() const override;
  // Forgets fetched bytes: the offsets and lengths are about to change.
  void drop_fetched() { fetched_ = {}; }

  void set_empty(bool empty) { empty_ = empty; }
  std::array<std::uint8_t, 16>& counts() { return counts_; }
  // Replaces the symbol buffer; buffer.size() bytes are available to fill.
  void set_symbol_table(std::vector<std::uint8_t> buffer) { symbols_ = std::move(buffer); }
  std::vector<std::uint8_t>& symbol_buffer() { return symbols_; }
  void set_num_symbols(std::int32_t n) { num_symbols_ = n; }
  void set_quant_step(float step) { quant_step_ = step; }
  void set_code_block_size(const _dimension<std::int32_t>& size) { code_block_size_ = size; }
  void set_num_code_blocks(std::int32_t m) { num_code_blocks_ = m; }
  void set_offsets(std::vector<std::uint32_t> offsets) { offsets_ = std::move(offsets); }
  void set_lengths(std::vector<std::uint32_t> lengths) { lengths_ = std::move(lengths); }
  std::vector<std::uint32_t>& offsets() { return offsets_; }
  const std::vector<std::uint32_t>& offsets() const { return offsets_; }
  std::vector<std::uint32_t>& lengths() { return lengths_; }

 private:
  void check_code_block(std::int32_t i) const;

  DBInfoFile* owner_;
  bool empty_ = true;
  std::array<std::uint8_t, 16> counts_{};
  std::vector<std::uint8_t> symbols_;
  std::int32_t num_symbols_ = 0;
  float quant_step_ = 0.0f;
  _dimension<std::int32_t> code_block_size_;
  std::int32_t num_code_blocks_ = 0;
  std::vector<std::uint32_t> offsets_;
  std::vector<std::uint32_t> lengths_;
  // The bytes from the offset of code block fetched_first_ to two bytes past
  // code block fetched_last_, as read by the owner's read number fetched_read_.
  std::span<const std::uint8_t> fetched_;
  std::int32_t fetched_first_ = 0;
  std::int32_t fetched_last_ = -1;
  std::uint64_t fetched_read_ = 0;
};

}  // namespace Orvex
