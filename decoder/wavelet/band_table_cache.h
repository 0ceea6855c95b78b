// The Huffman and reconstruction tables of the big-block bands that a decode is in the middle
// of, kept from one call of the leaf decoder to the next.
#ifndef ORVEX_DECODER_WAVELET_BAND_TABLE_CACHE_H
#define ORVEX_DECODER_WAVELET_BAND_TABLE_CACHE_H

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "decoder/wavelet/dequantisation.h"
#include "decoder/wavelet/huffman_table.h"

namespace Orvex {

// What the code blocks of one band of one big block are decoded with.
struct BandTables {
  HuffmanTable huffman;
  // Present where the look-up dequantises (the step is an ordinary number).
  std::optional<ReconstructionTable> coefficient;
};

// A leaf decoded a few rows at a time (or strip by strip) comes back to the same bands of the
// same big blocks, and building a band's tables costs about what decoding a few of its rows
// does: they are kept until the rows of their block are done. The entries are few (the blocks
// that one row of the picture crosses, in every subband and band); past the capacity the one
// used longest ago goes.
class BandTableCache {
 public:
  struct Key {
    std::int32_t subband;
    std::int32_t big_block;
    std::int32_t band;
    // The bits of the dequantisation step, which the level of a decode changes.
    std::uint32_t step_bits;
    auto operator<=>(const Key&) const = default;
  };

  explicit BandTableCache(std::size_t capacity = kDefaultCapacity) : capacity_(capacity) {}

  // The kept tables of key, or those that make builds (and keeps); valid until the next call.
  const BandTables& get(const Key& key, const std::function<BandTables()>& make);
  // Drops the tables of key: its block's rows are done.
  void forget(const Key& key);
  void clear();
  std::size_t size() const { return entries_.size(); }

  // Some 5.5 KiB each, 5.5 MiB in all: enough for a picture 24,000 samples wide with the
  // default block sizes to build each band's tables once (wider ones build them again, as
  // without).
  static constexpr std::size_t kDefaultCapacity = 1024;

 private:
  struct Entry {
    std::unique_ptr<BandTables> tables;
    std::uint64_t last_use = 0;
  };
  void drop_oldest();

  std::size_t capacity_;
  std::uint64_t uses_ = 0;
  std::map<Key, Entry> entries_;
  std::unique_ptr<BandTables> scratch_;  // the tables of a cache of capacity 0
};

}  // namespace Orvex

#endif
