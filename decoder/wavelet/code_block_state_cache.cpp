// The resume states of partly decoded code blocks.
#include "decoder/wavelet/code_block_state_cache.h"

#include <utility>

namespace Orvex {
namespace {

// Keeps one resume state per code block, plus a shared carried object, in an open-addressed hash
// table with linear probing. Lookups, updates and erasures all go through the same probe, which
// ends at the key's slot or at the first free one. That needs a power-of-two slot count and at
// least one free slot, which growth at half load ensures.
constexpr std::size_t kFirstCapacity = 256;

std::uint64_t mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  return h;
}

}  // namespace

std::size_t CodeBlockStateCache::home(const Key& key) const {
  auto u = [](std::int32_t v) { return static_cast<std::uint64_t>(static_cast<std::uint32_t>(v)); };
  // The slot comes from the low bits alone, so mix must fold band and subband, placed at bits 56
  // and 48, down into them.
  const std::uint64_t h = mix((u(key.band) << 56) ^ (u(key.subband) << 48) ^
                              (u(key.big_block) << 24) ^ u(key.code_block));
  return static_cast<std::size_t>(h) & (slots_.size() - 1);
}

std::size_t CodeBlockStateCache::probe(const Key& key) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = home(key);
  while (slots_[at].used && slots_[at].key != key) at = (at + 1) & mask;
  return at;
}

// The pointer leads into the slot array, so a later update or clear can invalidate it.
const CodeBlockState* CodeBlockStateCache::find(const Key& key) const {
  if (size_ == 0) return nullptr;
  const Slot& slot = slots_[probe(key)];
  return slot.used ? &slot.state : nullptr;
}

std::shared_ptr<const CodeBlockStateCache::Carried> CodeBlockStateCache::carried(
    const Key& key) const {
  if (size_ == 0) return nullptr;
  const Slot& slot = slots_[probe(key)];
  return slot.used ? slot.carried : nullptr;
}

void CodeBlockStateCache::update(const Key& key, const std::optional<CodeBlockState>& state,
                                 std::shared_ptr<const Carried> carried) {
  if (!state) {
    // With no slots allocated the mask would wrap round and probe would index an empty vector.
    if (size_ == 0) return;
    const std::size_t at = probe(key);
    if (slots_[at].used) erase_at(at);
    return;
  }
  // With 256 slots, the 129th entry doubles the table.
  if (2 * (size_ + 1) > slots_.size()) grow();
  Slot& slot = slots_[probe(key)];
  if (!slot.used) {
    slot.used = true;
    slot.key = key;
    ++size_;
  }
  slot.state = *state;
  slot.carried = std::move(carried);
}

void CodeBlockStateCache::clear() {
  slots_.clear();
  size_ = 0;
}

void CodeBlockStateCache::grow() {
  std::vector<Slot> old = std::exchange(slots_, {});
  slots_.resize(old.empty() ? kFirstCapacity : 2 * old.size());
  // Homes depend on the slot count, so each entry is probed afresh.
  for (Slot& s : old)
    if (s.used) slots_[probe(s.key)] = std::move(s);
}

// Backward-shift deletion: the entries after the hole that may not stay past it (their probe
// from home would cross the hole) move back into it, so probes never need markers.
void CodeBlockStateCache::erase_at(std::size_t at) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t hole = at;
  for (std::size_t next = (hole + 1) & mask; slots_[next].used; next = (next + 1) & mask) {
    const std::size_t h = home(slots_[next].key);
    // The entry stays if its home lies cyclically in (hole, next].
    const bool stays = hole <= next ? (h > hole && h <= next) : (h > hole || h <= next);
    if (stays) continue;
    slots_[hole] = std::move(slots_[next]);
    hole = next;
  }
  slots_[hole].used = false;
  slots_[hole].carried.reset();
  --size_;
}

}  // namespace Orvex
