// The resume states of partly decoded code blocks, kept by the decoder driver for one decode.
#ifndef ORVEX_DECODER_WAVELET_CODE_BLOCK_STATE_CACHE_H
#define ORVEX_DECODER_WAVELET_CODE_BLOCK_STATE_CACHE_H

#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>

#include "decoder/wavelet/code_block_state.h"

namespace Orvex {

class CodeBlockStateCache {
 public:
  struct Key {
    std::int32_t band;
    std::int32_t big_block;
    std::int32_t subband;
    std::int32_t code_block;
    auto operator<=>(const Key&) const = default;
  };

  // The stored state, or null; valid until the next update or clear.
  const CodeBlockState* find(const Key& key) const;
  // What a decode returned: a state replaces or adds the entry, none removes it.
  void update(const Key& key, const std::optional<CodeBlockState>& state);
  void clear() { states_.clear(); }
  std::size_t size() const { return states_.size(); }

 private:
  std::map<Key, CodeBlockState> states_;
};

}  // namespace Orvex

#endif
