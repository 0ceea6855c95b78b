// The resume states of partly decoded code blocks.
#include "decoder/wavelet/code_block_state_cache.h"

namespace Orvex {

const CodeBlockState* CodeBlockStateCache::find(const Key& key) const {
  const auto it = states_.find(key);
  return it == states_.end() ? nullptr : &it->second;
}

void CodeBlockStateCache::update(const Key& key, const std::optional<CodeBlockState>& state) {
  if (state)
    states_.insert_or_assign(key, *state);
  else
    states_.erase(key);
}

}  // namespace Orvex
