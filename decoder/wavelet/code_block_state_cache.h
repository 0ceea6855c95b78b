// The resume states of partly decoded code blocks, and the bytes they resume in, kept by the
// decoder driver for one decode.
#ifndef ORVEX_DECODER_WAVELET_CODE_BLOCK_STATE_CACHE_H
#define ORVEX_DECODER_WAVELET_CODE_BLOCK_STATE_CACHE_H

#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "decoder/wavelet/code_block_state.h"

namespace Orvex {

// One flat table with open addressing: a look-up costs a hash and, mostly, one probe, where a
// tree of the thousands of blocks that a strip cuts costs a dozen dependent loads.
class CodeBlockStateCache {
 public:
  // What a strip hands on with the state of a code block that the next strip goes on with:
  // its bytes, so that the next strip does not read the block from the file again. They are
  // as read for the code block, two bytes past its end.
  class Carried {
   public:
    // A copy of them.
    explicit Carried(std::vector<std::uint8_t> copy) : copy_(std::move(copy)), bytes_(copy_) {}
    // Bytes that stay where they are while keeper is held: in a mapping of the file, say.
    Carried(std::span<const std::uint8_t> bytes, std::shared_ptr<const void> keeper)
        : bytes_(bytes), keeper_(std::move(keeper)) {}
    Carried(const Carried&) = delete;
    Carried& operator=(const Carried&) = delete;

    std::span<const std::uint8_t> bytes() const { return bytes_; }

   private:
    std::vector<std::uint8_t> copy_;
    std::span<const std::uint8_t> bytes_;
    std::shared_ptr<const void> keeper_;
  };

  struct Key {
    std::int32_t band;
    std::int32_t big_block;
    std::int32_t subband;
    std::int32_t code_block;
    auto operator<=>(const Key&) const = default;
  };

  // The stored state, or null; valid until the next update or clear.
  const CodeBlockState* find(const Key& key) const;
  // What the entry carries, or null.
  std::shared_ptr<const Carried> carried(const Key& key) const;
  // What a decode returned: a state replaces or adds the entry, carrying `carried`; none
  // removes it.
  void update(const Key& key, const std::optional<CodeBlockState>& state,
              std::shared_ptr<const Carried> carried = nullptr);
  void clear();
  std::size_t size() const { return size_; }

 private:
  struct Slot {
    Key key;
    CodeBlockState state;
    std::shared_ptr<const Carried> carried;
    bool used = false;
  };

  std::size_t home(const Key& key) const;
  // The slot holding key, or the free slot where the probe from its home ends.
  std::size_t probe(const Key& key) const;
  void grow();
  void erase_at(std::size_t at);

  std::vector<Slot> slots_;  // a power of two of them, at most half used
  std::size_t size_ = 0;
};

}  // namespace Orvex

#endif
