// The tables of the big-block bands that a decode is in the middle of.
#include "decoder/wavelet/band_table_cache.h"

#include <algorithm>

namespace Orvex {

const BandTables& BandTableCache::get(const Key& key, const std::function<BandTables()>& make) {
  auto found = entries_.find(key);
  if (found == entries_.end()) {
    auto tables = std::make_unique<BandTables>(make());
    if (capacity_ == 0) {
      // Kept for this call only: the caller reads them before asking again.
      scratch_ = std::move(tables);
      return *scratch_;
    }
    if (entries_.size() >= capacity_) drop_oldest();
    found = entries_.emplace(key, Entry{std::move(tables), 0}).first;
  } else {
    // Kept tables have mostly left the cache since their last use.
    found->second.tables->huffman.prefetch();
  }
  found->second.last_use = ++uses_;
  return *found->second.tables;
}

void BandTableCache::forget(const Key& key) { entries_.erase(key); }

void BandTableCache::clear() {
  entries_.clear();
  scratch_.reset();
}

void BandTableCache::drop_oldest() {
  auto oldest = std::min_element(
      entries_.begin(), entries_.end(),
      [](const auto& a, const auto& b) { return a.second.last_use < b.second.last_use; });
  if (oldest != entries_.end()) entries_.erase(oldest);
}

}  // namespace Orvex
