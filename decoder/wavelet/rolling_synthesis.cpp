// Synthesis of a whole subband tree walking down the picture.
#include "decoder/wavelet/rolling_synthesis.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "decoder/foundation/interrupt.h"
#include "decoder/foundation/null_pointer_exception.h"
#include "decoder/foundation/throw_status.h"
#include "decoder/wavelet/lifting_synthesis.h"

namespace Orvex {

// The rows of one node, made on demand from the top down: row(b, y) makes the node's rows up
// to y (in every band) when they are not made yet. A few rows below the last one made stay
// valid, enough for the rows that the symmetric extension repeats at the bottom.
class RollingSynthesis::NodeRows {
 public:
  virtual ~NodeRows() = default;
  // Row y (the node's own coordinates) of band b, which the level above lifts in place.
  virtual float* row(int b, int y) = 0;
  // How many rows from y on lie row_stride() floats apart after row y, up to the last made.
  virtual int rows_in_a_run(int y) const = 0;
  virtual std::ptrdiff_t row_stride() const = 0;
};

namespace {

using NodeRows = RollingSynthesis::NodeRows;

// The callbacks are asked whenever this many rows of a node are done.
constexpr int kRowsBetweenStopChecks = 32;
// Rows handed to a sink at a time, and the rows a node keeps: the level above reads at most
// three rows back (the tests fail with three). More rows only hold more memory.
constexpr int kNodeRows = 4;
// The fewest rows of a leaf's chunk: below that, each chunk's calls into the leaf decoder would
// cost more than its rows.
constexpr int kLeastLeafChunkRows = 4;

// A child with no support must be one without samples in its high-pass direction.
void check_present(const Subband& child, StatusCode error) {
  if (!child.support() && child.full_width() > 0 && child.full_height() > 0) throw_status(error);
}

std::unique_ptr<NodeRows> rows_of_node(const Subband& node, const LeafRowsFiller& fill,
                                       Orvex_ProcessCallbacks* callbacks, int chunk_rows);

// A leaf, decoded chunk_rows rows at a time into one set of planes. Before each chunk, the last
// rows the planes hold move to their top, above the new chunk: the level above reads back at
// most three rows across a boundary, so kCarriedRows of them stay readable, next to the new
// rows as one run. The rows move only when a row beyond them is asked for, which the lifting
// steps ask for before the rows they read with it.
class LeafRows : public NodeRows {
 public:
  LeafRows(const Subband& leaf, const LeafRowsFiller& fill, int chunk_rows)
      : leaf_(leaf),
        fill_(fill),
        chunk_rows_(chunk_rows),
        width_(leaf.support()->x.size()),
        made_(leaf.support()->y.lo - 1),
        first_held_(made_ + 1) {
    const int rows = leaf.support()->y.size();
    const int held =
        std::min(chunk_rows, rows) + std::min(kCarriedRows, std::max(0, rows - chunk_rows));
    planes_.resize(static_cast<std::size_t>(leaf.nbands()));
    for (auto& plane : planes_)
      plane.resize(static_cast<std::size_t>(held) * static_cast<std::size_t>(width_));
  }

  float* row(int b, int y) override {
    while (made_ < y) decode_next_chunk();
    if (b < 0 || b >= leaf_.nbands() || y < first_held_) throw_status(kMerge2Error5);
    return planes_[static_cast<std::size_t>(b)].data() +
           static_cast<std::ptrdiff_t>(y - first_held_) * width_;
  }
  int rows_in_a_run(int y) const override { return y < first_held_ ? 0 : made_ - y + 1; }
  std::ptrdiff_t row_stride() const override { return width_; }

 private:
  static constexpr int kCarriedRows = 4;

  void decode_next_chunk() {
    const SupportRange& rows = leaf_.support()->y;
    if (made_ >= rows.hi) throw_status(kMerge2Error5);
    const int first = made_ + 1;
    const int last = static_cast<int>(
        std::min<std::int64_t>(rows.hi, (std::int64_t{first} / chunk_rows_ + 1) * chunk_rows_ - 1));
    const int carried = std::min(made_ - first_held_ + 1, kCarriedRows);
    const std::ptrdiff_t from =
        static_cast<std::ptrdiff_t>(made_ - carried + 1 - first_held_) * width_;
    for (auto& plane : planes_)
      std::copy(plane.data() + from,
                plane.data() + from + static_cast<std::ptrdiff_t>(carried) * width_, plane.data());
    first_held_ = first - carried;
    std::vector<float*> planes(planes_.size());
    for (std::size_t b = 0; b < planes.size(); ++b)
      planes[b] = planes_[b].data() + static_cast<std::ptrdiff_t>(carried) * width_;
    std::unique_ptr<Subband> part =
        Subband::rows_of(leaf_, SupportRange{first, last}, planes.data(), width_);
    fill_(*part);
    made_ = last;
  }

  const Subband& leaf_;
  const LeafRowsFiller& fill_;
  int chunk_rows_;
  int width_;
  int made_;
  int first_held_;  // the row at the top of the planes
  std::vector<std::vector<float>> planes_;
};

// An inner node: per band, the vertical passes over its low-pass and high-pass column children
// sweep down with it, and each row they complete goes through the horizontal pass into a ring
// of the node's last kNodeRows rows (all of them when it has fewer).
class MergedRows : public NodeRows {
 public:
  MergedRows(const Subband& node, const LeafRowsFiller& fill, Orvex_ProcessCallbacks* callbacks,
             int chunk_rows)
      : node_(node), callbacks_(callbacks) {
    if (!callbacks) throw NullPointerException();
    if (!node.support() || !node.has_children()) throw_status(kMerge2Error5);
    if (node.organisation() != Subband::kSeparatePlanes) throw_status(kUnknownDataOrganization);
    const Subband& ll = *node.child(0, 0);
    const Subband& hl = *node.child(1, 0);
    const Subband& lh = *node.child(0, 1);
    const Subband& hh = *node.child(1, 1);
    check_present(hl, kMerge2Error3);
    if (!ll.support()) throw_status(kMerge2Error1);
    check_columns(ll, lh, kMerge2Error1);
    has_high_ = hl.support().has_value();
    if (has_high_) check_columns(hl, hh, kMerge2Error3);
    for (const auto& [k, j] : Subband::kChildOrder) {
      const Subband& child = *node.child(k, j);
      if (child.support()) children_[k][j] = rows_of_node(child, fill, callbacks, chunk_rows);
    }
    width_ = node.support()->x.size();
    first_ = node.support()->y.lo;
    made_ = first_ - 1;
    const auto bands = static_cast<std::size_t>(node.nbands());
    low_.resize(bands);
    high_.resize(bands);
    // A short node holds all its rows: a picture a few rows high and millions wide needs no
    // more than its rows.
    ring_rows_ = std::min(kNodeRows, node.support()->y.size());
    ring_.resize(bands * static_cast<std::size_t>(ring_rows_) * static_cast<std::size_t>(width_));
    const SupportRange rows = node.support()->y;
    for (std::size_t b = 0; b < bands; ++b) {
      const int band = static_cast<int>(b);
      low_[b].set_up(rows.lo, rows.hi, fetch_from(children_[0][0].get(), band),
                     fetch_from(children_[0][1].get(), band), ll.support()->x.size(),
                     ll.full_height(), lh.full_height());
      if (has_high_)
        high_[b].set_up(rows.lo, rows.hi, fetch_from(children_[1][0].get(), band),
                        fetch_from(children_[1][1].get(), band), hl.support()->x.size(),
                        hl.full_height(), hh.full_height());
    }
  }

  float* row(int b, int y) override {
    while (made_ < y) make_next_row();
    if (y <= made_ - ring_rows_ || y < first_ || b < 0 || b >= node_.nbands())
      throw_status(kMerge2Error5);
    return at(b, y);
  }
  int rows_in_a_run(int y) const override { return std::min(made_ - y + 1, ring_rows_ - slot(y)); }
  std::ptrdiff_t row_stride() const override { return width_; }

 private:
  // The high-pass child of a pair must cover the low-pass child's columns.
  static void check_columns(const Subband& low, const Subband& high, StatusCode error) {
    check_present(high, error);
    if (high.support() && high.support()->x != low.support()->x) throw_status(error);
  }

  static RollingRowSynthesis::RowFetch fetch_from(NodeRows* child, int b) {
    if (!child) return {};
    return [child, b](int index) { return child->row(b, index); };
  }

  int slot(int y) const { return (y - first_) % ring_rows_; }
  float* at(int b, int y) {
    return ring_.data() + (static_cast<std::ptrdiff_t>(b) * ring_rows_ + slot(y)) *
                              static_cast<std::ptrdiff_t>(width_);
  }

  void make_next_row() {
    const int p = made_ + 1;
    if (p > node_.support()->y.hi) throw_status(kMerge2Error5);
    const Subband& ll = *node_.child(0, 0);
    const Subband& hl = *node_.child(1, 0);
    const SupportRange columns = node_.support()->x;
    for (std::size_t b = 0; b < low_.size(); ++b) {
      const LiftingInput lo{low_[b].row(p), ll.support()->x.lo, ll.support()->x.hi, 1};
      LiftingInput hi{};
      if (has_high_) hi = LiftingInput{high_[b].row(p), hl.support()->x.lo, hl.support()->x.hi, 1};
      synthesize_1d(at(static_cast<int>(b), p), columns.lo, columns.hi, lo, hi, ll.full_width(),
                    hl.full_width(), scratch_);
    }
    made_ = p;
    if ((p - first_ + 1) % kRowsBetweenStopChecks == 0) throw_if_interrupted(callbacks_);
  }

  const Subband& node_;
  Orvex_ProcessCallbacks* callbacks_;
  std::unique_ptr<NodeRows> children_[2][2];
  bool has_high_ = false;
  int width_ = 0;
  int first_ = 0;
  int made_ = 0;
  int ring_rows_ = 1;
  std::vector<RollingRowSynthesis> low_, high_;
  std::vector<float> ring_;
  std::vector<float> scratch_;
};

std::unique_ptr<NodeRows> rows_of_node(const Subband& node, const LeafRowsFiller& fill,
                                       Orvex_ProcessCallbacks* callbacks, int chunk_rows) {
  if (node.has_children()) return std::make_unique<MergedRows>(node, fill, callbacks, chunk_rows);
  return std::make_unique<LeafRows>(node, fill, chunk_rows);
}

}  // namespace

RollingSynthesis::RollingSynthesis(const Subband& root, LeafRowsFiller fill,
                                   Orvex_ProcessCallbacks* callbacks, int leaf_chunk_rows)
    : fill_(std::move(fill)) {
  if (!callbacks) throw NullPointerException();
  if (!root.support()) return;
  first_row_ = root.support()->y.lo;
  height_ = root.support()->y.size();
  bands_ = root.nbands();
  root_ = rows_of_node(root, fill_, callbacks, std::max(leaf_chunk_rows, kLeastLeafChunkRows));
}

RollingSynthesis::~RollingSynthesis() = default;

void RollingSynthesis::deliver_next(int count, const RowSink& sink) {
  if (count < 0 || count > height_ - delivered_) throw_status(kMerge2Error5);
  std::vector<const float*> planes(static_cast<std::size_t>(bands_));
  int y = first_row_ + delivered_;
  const int end = y + count;  // exclusive
  while (y < end) {
    root_->row(0, y);
    const int run = std::min({end - y, kNodeRows, root_->rows_in_a_run(y)});
    if (run <= 0) throw_status(kMerge2Error5);
    root_->row(0, y + run - 1);
    for (int b = 0; b < bands_; ++b) planes[static_cast<std::size_t>(b)] = root_->row(b, y);
    sink(y - first_row_, run, planes.data(), root_->row_stride());
    y += run;
    delivered_ += run;
  }
}

}  // namespace Orvex
