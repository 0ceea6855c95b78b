// Bands of a parallel decode, and where to begin them.
#include "decoder/database/band_cut.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "decoder/database/big_blk.h"
#include "decoder/database/big_blk_band.h"
#include "decoder/database/big_blk_iter.h"
#include "decoder/database/db_info.h"
#include "decoder/mrsid/mrsid_image.h"
#include "decoder/wavelet/subband.h"
#include "decoder/wavelet/support_range.h"

namespace Orvex {

std::vector<Band> cut_into_bands(std::int32_t height, std::int32_t strip_rows, int count) {
  const std::int64_t strips = (std::int64_t{height} + strip_rows - 1) / strip_rows;
  const std::int64_t n = std::clamp<std::int64_t>(count, 1, std::max<std::int64_t>(strips, 1));
  std::vector<Band> bands;
  for (std::int64_t i = 0; i < n; ++i) {
    const std::int64_t first = strips * i / n * strip_rows;
    const std::int64_t end = std::min<std::int64_t>(strips * (i + 1) / n * strip_rows, height);
    if (end > first)
      bands.push_back({static_cast<std::int32_t>(first), static_cast<std::int32_t>(end - first)});
  }
  return bands;
}

// One leaf of the region's tree: how its first row follows from the root's, and the big-block
// rows of it met so far with the code-block height of each of their bands.
struct PassThroughCost::Leaf {
  struct Step {
    int parity;  // 1 where the child is high-pass across rows
    int full_height;
  };
  struct BlockRows {
    std::int32_t y0, y1;
    std::vector<std::int32_t> code_block_heights;  // of the bands that have data
  };
  std::int32_t index = 0;
  SupportRange columns;
  std::vector<Step> path;  // root to leaf
  std::vector<BlockRows> known;
};

namespace {

using Leaf = PassThroughCost::Leaf;

void collect_leaves(const Subband& node, std::vector<Leaf::Step>& path, std::int32_t coded,
                    std::vector<Leaf>& leaves) {
  if (!node.has_children()) {
    if (node.support() && node.index() < coded)
      leaves.push_back({node.index(), node.support()->x, path, {}});
    return;
  }
  for (const auto& [k, j] : Subband::kChildOrder) {
    const Subband& child = *node.child(k, j);
    path.push_back({j, child.full_height()});
    collect_leaves(child, path, coded, leaves);
    path.pop_back();
  }
}

// The leaf's first row for a root whose first row is row, or -1 when it needs none.
std::int32_t first_leaf_row(const Leaf& leaf, std::int32_t row) {
  SupportRange rows{row, row};
  for (const Leaf::Step& step : leaf.path) {
    rows = child_support(rows, step.parity, step.full_height);
    if (rows.empty()) return -1;
  }
  return rows.lo;
}

// The big-block row of the leaf that holds row r, read from the database when not met yet.
const Leaf::BlockRows* block_rows_at(Leaf& leaf, DBInfo& database, std::int32_t r) {
  for (const Leaf::BlockRows& b : leaf.known)
    if (r >= b.y0 && r <= b.y1) return &b;
  CountedPointer<BigBlkIter> blocks =
      database.make_iterator(leaf.index, _rectangle(leaf.columns.lo, r, 0, leaf.columns.hi, r, 0));
  const BigBlk* block = blocks->current();
  if (!block || block->rect().y0 > r || block->rect().y1 < r) return nullptr;
  Leaf::BlockRows rows{block->rect().y0, block->rect().y1, {}};
  for (std::int32_t b = 0; b < block->num_bands(); ++b) {
    const BigBlkBand* band = block->band(b);
    if (band && !band->is_empty() && band->code_block_size().height > 0)
      rows.code_block_heights.push_back(band->code_block_size().height);
  }
  leaf.known.push_back(std::move(rows));
  return &leaf.known.back();
}

}  // namespace

PassThroughCost::PassThroughCost(const MrSIDImage& image, std::int32_t level,
                                 const _rectangle& region)
    : database_(image.block_database()), first_row_(region.y0) {
  const std::unique_ptr<Subband> tree = build_subband_tree(
      image, _rectangle(region.x0, region.y0, 0, region.x1, region.y0, 0), level);
  std::vector<Leaf::Step> path;
  collect_leaves(*tree, path, 3 * image.nlev() + 1, leaves_);
}

PassThroughCost::~PassThroughCost() = default;

std::int64_t PassThroughCost::at(std::int32_t y) {
  std::int64_t cost = 0;
  for (Leaf& leaf : leaves_) {
    const std::int32_t r = first_leaf_row(leaf, first_row_ + y);
    if (r < 0) continue;
    const Leaf::BlockRows* block = block_rows_at(leaf, database_, r);
    if (!block) continue;
    for (const std::int32_t height : block->code_block_heights)
      cost += std::int64_t{(r - block->y0) % height} * leaf.columns.size();
  }
  return cost;
}

// Half the period of a 256-row code block's rows at full size: far enough to find the start of
// a code block of the finest leaves, and few rows to try for a very tall band.
constexpr std::int32_t kLongestMove = 256;

void move_band_starts(std::vector<Band>& bands,
                      const std::function<std::int64_t(std::int32_t)>& cost,
                      std::int64_t row_weight) {
  for (std::size_t i = 1; i < bands.size(); ++i) {
    Band& above = bands[i - 1];
    Band& band = bands[i];
    const std::int32_t even = band.first_row, end = band.first_row + band.rows;
    const std::int32_t reach = std::min(std::min(above.rows, band.rows) / 8, kLongestMove);
    if (reach < 1) continue;
    const std::int32_t lo = std::max(even - reach, above.first_row + 1);
    const std::int32_t hi = std::min(even + reach, end - 1);
    std::int32_t best = even;
    std::int64_t least = std::numeric_limits<std::int64_t>::max();
    for (std::int32_t y = lo; y <= hi; ++y) {
      const std::int64_t total = cost(y) + row_weight * std::abs(y - even);
      if (total < least || (total == least && std::abs(y - even) < std::abs(best - even))) {
        least = total;
        best = y;
      }
    }
    above.rows = best - above.first_row;
    band.first_row = best;
    band.rows = end - best;
  }
}

}  // namespace Orvex
