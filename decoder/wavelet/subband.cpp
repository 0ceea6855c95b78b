// The subband tree of a decode request and its reuse between strips.
#include "decoder/wavelet/subband.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "decoder/foundation/exception.h"
#include "decoder/foundation/invalid_argument_exception.h"
#include "decoder/foundation/null_pointer_exception.h"
#include "decoder/foundation/status.h"
#include "decoder/foundation/throw_status.h"
#include "decoder/mrsid/mrsid_image.h"

namespace Orvex {
namespace {

// Gain of one level, and of one low-pass (1.1496...) or high-pass (its inverse) direction.
constexpr float kLevelGain = 1.3215904235839844f;
// This is kLowPassGain squared, so a (0, 0) child's weight in child_weight() rises by the gain of
// one level. The float kLevelGain above differs from it in the eighth digit.
constexpr double kLevelGainExact = 1.321590367859372;
constexpr double kLowPassGain = 1.1496044397354126;
// One high-pass and one low-pass direction about cancel, so children (1, 0) and (0, 1) keep their
// parent's weight, while (1, 1) gets about 0.757 of it.
constexpr double kHighPassGain = 0.8698644206960049;

// The plane size of a support; 0 for one that the checks will refuse (its size need not fit an
// int, so it is not computed in one).
std::int32_t extent(const std::optional<SubbandSupport>& s, bool columns) {
  if (!s) return 0;
  const SupportRange& r = columns ? s->x : s->y;
  // Both ends are inclusive, so 10..19 gives 10. The constructor calls this for its base class
  // before its own checks have run, so lo and hi may be any values here and the sum is done in 64
  // bits.
  const std::int64_t size = std::int64_t{r.hi} - r.lo + 1;
  return size > 0 && size <= std::numeric_limits<std::int32_t>::max()
             ? static_cast<std::int32_t>(size)
             : 0;
}

// 4 x the parent's, held at the largest int32 from the sixteenth level down: decoding never
// reads it, and deep trees must not overflow it.
std::int32_t child_depth_factor(std::int32_t parent) {
  constexpr std::int32_t kLargest = std::numeric_limits<std::int32_t>::max();
  // The test comes before the multiplication because signed overflow is undefined: 4^14 still
  // gives 4^15 = 1073741824, and that value, being above kLargest / 4, gives kLargest.
  return parent > kLargest / 4 ? kLargest : 4 * parent;
}

float root_weight(std::int32_t level) {
  // Magnified levels weigh less than 1: level -1 gives 1 / 1.32159, about 0.757.
  if (level < 0) return static_cast<float>(std::pow(kLevelGainExact, level));
  // The product runs in double but multiplies by the float constant, so level 2 gives about
  // 1.7466. Using pow() with kLevelGainExact here would shift the low digits of the weights.
  double w = 1.0;
  for (std::int32_t i = 0; i < level; ++i) w *= kLevelGain;
  return static_cast<float>(w);
}

float child_weight(float parent, int k, int j) {
  return static_cast<float>((k ? kHighPassGain : kLowPassGain) *
                            (j ? kHighPassGain : kLowPassGain) * parent);
}

// Full size of the root: magnified levels double it, the others halve it rounding up.
std::int32_t root_full_size(std::int32_t n, std::int32_t level, bool magnify) {
  // The value is held in 64 bits so that a doubling can pass the int32 limit and be noticed, and
  // so that v + 1 below cannot overflow.
  std::int64_t v = n;
  if (magnify && level < 0) {
    for (std::int32_t i = level; i < 0; ++i) {
      v *= 2;
      // The test after each doubling stops the loop before even 64 bits could overflow at a very
      // low level. A width of 100 at level -2 passes with 400.
      if (v > std::numeric_limits<std::int32_t>::max())
        throw_status<InvalidArgumentException>(kScaleGreaterThanNlev);
    }
  }
  // This does nothing for levels of 0 or below. A size of 101 at level 2 becomes 51, then 26;
  // sizes 1 and 0 no longer change, so the loop ends early there.
  for (std::int32_t i = 0; i < level && v > 1; ++i) v = (v + 1) / 2;
  return static_cast<std::int32_t>(v);
}

std::int32_t child_full_size(std::int32_t parent, int parity) {
  // The low-pass child gets the larger half, as it holds the even positions: 5 splits into 3 and
  // 2, and 1 into 1 and 0. The two sizes add up to the parent's.
  return static_cast<std::int32_t>((std::int64_t{parent} + (parity ? 0 : 1)) / 2);
}

bool overlap(const SubbandSupport& a, const SubbandSupport& b) {
  // The ends are inclusive, so supports that share a single row or column do overlap.
  return b.x.hi >= a.x.lo && a.x.hi >= b.x.lo && b.y.hi >= a.y.lo && a.y.hi >= b.y.lo;
}

// The result is a proper range only if the two supports overlap. intersect() tests this first, and
// copy_leaf() requires src's rows to lie within its own.
SubbandSupport common_part(const SubbandSupport& a, const SubbandSupport& b) {
  return {{std::max(a.x.lo, b.x.lo), std::min(a.x.hi, b.x.hi)},
          {std::max(a.y.lo, b.y.lo), std::min(a.y.hi, b.y.hi)}};
}

// Copies the samples of src's support that lie in dest's support, band by band.
void copy_samples(const Subband& src, Subband& dest) {
  // Both nodes must have a support here; the callers check it, along with equal band counts, since
  // the loop below runs over dest's bands and reads the same ones from src.
  const SubbandSupport& from = *src.support();
  const SubbandSupport& to = *dest.support();
  const SubbandSupport part = common_part(from, to);
  for (std::int32_t b = 0; b < dest.nbands(); ++b) {
    const float* s = src.band(b);
    float* d = dest.band(b);
    if (!s || !d) throw NullPointerException();
    for (int y = part.y.lo; y <= part.y.hi; ++y) {
      // Each plane starts at its own support's first row, so one row has different offsets in the
      // two: row 20 is the eleventh row of a support starting at 10 and the first of one starting
      // at 20.
      const float* srow = s + static_cast<std::ptrdiff_t>(y - from.y.lo) * src.row_stride();
      float* drow = d + static_cast<std::ptrdiff_t>(y - to.y.lo) * dest.row_stride();
      // Rows can be copied as one block only when the samples of both planes are adjacent;
      // otherwise each sample is placed by its own stride.
      if (src.column_stride() == 1 && dest.column_stride() == 1) {
        std::copy_n(srow + (part.x.lo - from.x.lo), part.x.size(), drow + (part.x.lo - to.x.lo));
        continue;
      }
      for (int x = part.x.lo; x <= part.x.hi; ++x)
        drow[static_cast<std::ptrdiff_t>(x - to.x.lo) * dest.column_stride()] =
            srow[static_cast<std::ptrdiff_t>(x - from.x.lo) * src.column_stride()];
    }
  }
}

}  // namespace

// W and H size only the root; a child takes its size and weight from its parent, with k and j. The
// parent's fields must therefore be set before its children are built, and the children keep a
// plain pointer to it.
Subband::Subband(std::int32_t W, std::int32_t H, std::int32_t bands, std::int32_t nlev,
                 std::int32_t level, const std::optional<SubbandSupport>& support, bool magnify,
                 Subband* parent, int k, int j)
    : Array2DFloat(extent(support, true), extent(support, false), bands),
      depth_factor_(parent ? child_depth_factor(parent->depth_factor_) : 1),
      parent_(parent),
      magnify_(magnify) {
  if (magnify && level > nlev) throw_status<InvalidArgumentException>(kScaleGreaterThanNlev);
  if (!magnify && (level < 0 || level > nlev))
    throw_status<InvalidArgumentException>(kScaleLessThan0OrGreaterThanNlev);
  // This bounds the recursion below. The difference is taken in 64 bits because a magnified level
  // may be far below 0.
  if (std::int64_t{nlev} - level > kMaxTreeDepth)
    throw InvalidArgumentException("Too many decomposition levels for a subband tree.");
  if (parent) {
    weight_ = child_weight(parent->weight_, k, j);
    full_width_ = child_full_size(parent->full_width_, k);
    full_height_ = child_full_size(parent->full_height_, j);
  } else {
    weight_ = root_weight(level);
    full_width_ = root_full_size(W, level, magnify);
    full_height_ = root_full_size(H, level, magnify);
  }
  if (support) {
    const SubbandSupport& s = *support;
    // The size is that of this node, not of the image: a node 26 wide accepts columns up to 25.
    if (s.x.lo < 0 || s.y.lo < 0 || s.x.hi >= full_width_ || s.y.hi >= full_height_)
      throw_status<InvalidArgumentException>(kBogusImageSupport);
    if (s.x.hi < s.x.lo || s.y.hi < s.y.lo)
      throw_status<InvalidArgumentException>(kBogusImageSupport);
    support_ = s;
  } else if (full_width_ > 0 && full_height_ > 0) {
    // Only a subband without samples has nothing to support.
    throw_status<InvalidArgumentException>(kBogusImageSupport);
  }

  if (level < nlev) {
    for (int cj = 0; cj < 2; ++cj) {
      for (int ck = 0; ck < 2; ++ck) {
        std::optional<SubbandSupport> cs;
        // child_full_size() is also what the child's constructor uses, so the range is worked out
        // for the size that the child will check it against.
        const SupportRange cx = child_support(support_ ? support_->x : SupportRange{}, ck,
                                              child_full_size(full_width_, ck));
        const SupportRange cy = child_support(support_ ? support_->y : SupportRange{}, cj,
                                              child_full_size(full_height_, cj));
        // A child needs samples in both directions to get a support. Its own constructor refuses a
        // missing support unless one of its full sizes is 0.
        if (support_ && !cx.empty() && !cy.empty()) cs = SubbandSupport{cx, cy};
        // Giving the other three children level nlev makes them leaves at once, so only the
        // low-pass branch deepens. Two levels below the root give 3 + 3 + 1 = 7 leaves.
        const std::int32_t child_level = (ck == 0 && cj == 0) ? level + 1 : nlev;
        children_[ck][cj] =
            std::make_unique<Subband>(W, H, bands, nlev, child_level, cs, magnify, this, ck, cj);
      }
    }
  }
  // Numbering waits until the whole tree exists; the constructors of the children have a parent
  // and skip it.
  if (!parent) {
    std::int32_t next = 0;
    number_leaves(next);
  }
}

// This runs no checks and builds no children; the callers attach them. Index, weight and full size
// are taken over, so the node still stands for the same subband, but the depth factor follows the
// new parent and is 1 without one.
Subband::Subband(const Subband& like, const std::optional<SubbandSupport>& support, Subband* parent)
    : Array2DFloat(extent(support, true), extent(support, false), like.nbands()),
      index_(like.index_),
      depth_factor_(parent ? child_depth_factor(parent->depth_factor_) : 1),
      full_width_(like.full_width_),
      full_height_(like.full_height_),
      weight_(like.weight_),
      support_(support),
      parent_(parent),
      magnify_(like.magnify_) {}

Subband::~Subband() = default;

void Subband::destroy_children() {
  for (auto& column : children_)
    for (auto& c : column) c.reset();
}

// The low-pass child is visited first, so the deepest (0, 0) leaf gets index 0, its three siblings
// 1 to 3, and the leaves of the level above follow from 4.
void Subband::number_leaves(std::int32_t& next) {
  if (!has_children()) {
    index_ = next++;
    return;
  }
  for (const auto& [k, j] : kChildOrder) children_[k][j]->number_leaves(next);
}

std::unique_ptr<Subband> Subband::intersect(const Subband* a, const Subband* b, Subband* parent) {
  if (!a || !b) return nullptr;
  if (a->nbands() != b->nbands()) throw_status(kSubbandIntersectError1);
  if (a->has_children() != b->has_children()) throw_status(kSubbandIntersectError2);
  // A node that the two trees do not share gets no support: there is nothing to reuse, and
  // difference() then gives the next tree all of its rows.
  std::optional<SubbandSupport> s;
  // For rows 0..40 in a and 36..80 in b, the node gets rows 36..40.
  if (a->support_ && b->support_ && overlap(*a->support_, *b->support_))
    s = common_part(*a->support_, *b->support_);

  // The constructor is private, so std::make_unique cannot reach it.
  std::unique_ptr<Subband> node(new Subband(*a, s, parent));
  if (a->has_children()) {
    for (const auto& [k, j] : kChildOrder)
      node->children_[k][j] = intersect(a->child(k, j), b->child(k, j), node.get());
  } else if (s) {
    // The node's support lies inside a's, so the copy sets every sample.
    node->allocate_planes_for_overwrite();
    copy_samples(*a, *node);
  }
  // Recursive calls pass the new node as parent, so this test runs once, on the finished tree.
  // Without shared samples in the deepest low-pass leaf the whole result is dropped, even if other
  // leaves have some.
  if (!parent) {
    const Subband* low = node.get();
    while (low->has_children()) low = low->child(0, 0);
    if (!low->support_) return nullptr;
  }
  return node;
}

std::unique_ptr<Subband> Subband::difference(const Subband* a, const Subband* b, Subband* parent) {
  if (!a && !b) return nullptr;
  if (!a || !b) throw_status(kSubbandDifferenceError1);
  if (b->support_) {
    const SubbandSupport& bs = *b->support_;
    // The remainder is a single block of rows only if b has a's columns, starts at its first row
    // and ends no later; a support in b alone is refused too.
    if (!a->support_ || bs.x != a->support_->x || bs.y.lo != a->support_->y.lo ||
        bs.y.hi > a->support_->y.hi)
      throw_status(kSubbandDifferenceError3);
  }
  if (a->nbands() != b->nbands()) throw_status(kSubbandDifferenceError4);
  if (a->has_children() != b->has_children()) throw_status(kSubbandDifferenceError5);

  std::optional<SubbandSupport> s;
  if (a->support_ && !b->support_) {
    s = a->support_;
  } else if (a->support_ && b->support_->y.hi < a->support_->y.hi) {
    // With a at rows 36..80 and b at 36..40, rows 41..80 remain. When b reaches a's last row, s
    // stays empty and the node has nothing to decode. No planes are allocated here.
    s = SubbandSupport{a->support_->x, {b->support_->y.hi + 1, a->support_->y.hi}};
  }
  std::unique_ptr<Subband> node(new Subband(*a, s, parent));
  if (a->has_children()) {
    for (const auto& [k, j] : kChildOrder)
      node->children_[k][j] = difference(a->child(k, j), b->child(k, j), node.get());
  }
  return node;
}

void Subband::copy(const Subband* src) {
  if (!src) return;
  if (has_children() != src->has_children()) throw_status(kSubbandCopyError1);
  if (has_children()) {
    for (const auto& [k, j] : kChildOrder) children_[k][j]->copy(src->child(k, j));
    return;
  }
  copy_leaf(*src);
}

void Subband::copy_leaf(const Subband& src) {
  if (!src.support_) return;
  const SubbandSupport& s = *src.support_;
  // src must span the same columns and lie within this leaf's rows. The zeroing below relies on
  // it, as it clears whole rows only and would leave uncovered columns unset.
  if (!support_ || s.x != support_->x || s.y.lo < support_->y.lo || s.y.hi > support_->y.hi ||
      src.nbands() != nbands())
    throw_status(kSubbandCopyError2);
  // Planes that already exist are kept, so several copies can fill different rows of one leaf;
  // only a fresh allocation needs the other rows cleared.
  if (!has_data()) {
    // src spans the whole width; only the rows it does not hold need zeros.
    allocate_planes_for_overwrite();
    zero_rows_outside(s.y);
  }
  copy_samples(src, *this);
}

void Subband::view_rows_of(Subband& whole) {
  if (has_children() != whole.has_children()) throw_status(kSubbandCopyError1);
  if (has_children()) {
    for (const auto& [k, j] : kChildOrder) children_[k][j]->view_rows_of(*whole.child(k, j));
    return;
  }
  if (!support_) return;
  const SubbandSupport& s = *support_;
  if (!whole.support_ || s.x != whole.support_->x || s.y.lo < whole.support_->y.lo ||
      s.y.hi > whole.support_->y.hi || whole.nbands() != nbands())
    throw_status(kSubbandCopyError2);
  // The views are made with column stride 1, so planes laid out otherwise are replaced and their
  // samples lost. Planes with stride 1 stay, and so do rows copied into them earlier.
  if (!whole.has_data() || whole.column_stride() != 1) whole.allocate_planes_for_overwrite();
  std::vector<float*> planes(static_cast<std::size_t>(nbands()));
  for (std::int32_t b = 0; b < nbands(); ++b) {
    float* plane = whole.band(b);
    if (!plane) throw NullPointerException();
    // The view begins at its own first row inside whole's plane: for rows 41..80 of a leaf holding
    // 36..80, that is 5 rows in.
    planes[static_cast<std::size_t>(b)] =
        plane + static_cast<std::ptrdiff_t>(s.y.lo - whole.support_->y.lo) * whole.row_stride();
  }
  // Only the base class part is assigned, so index, support and weight stay. The row stride is
  // whole's, which keeps the view's rows in step with the plane it points into.
  Array2DFloat::operator=(
      Array2DFloat(planes.data(), width(), height(), nbands(), whole.row_stride(), OWN_NONE, 1));
}

std::unique_ptr<Subband> Subband::rows_of(const Subband& leaf, const SupportRange& rows,
                                          float* const* planes, std::int32_t row_stride) {
  // A stride below the leaf's width would make neighbouring rows overlap in the caller's memory.
  if (leaf.has_children() || !leaf.support_ || rows.empty() || rows.lo < leaf.support_->y.lo ||
      rows.hi > leaf.support_->y.hi || row_stride < leaf.width())
    throw_status(kSubbandCopyError2);
  // The node has no parent, so its depth factor is 1 whatever the leaf's was; it keeps the leaf's
  // index and weight.
  std::unique_ptr<Subband> node(new Subband(leaf, SubbandSupport{leaf.support_->x, rows}, nullptr));
  std::vector<float*> table(planes, planes + leaf.nbands());
  for (float* plane : table)
    if (!plane) throw NullPointerException();
  node->Array2DFloat::operator=(Array2DFloat(table.data(), node->width(), node->height(),
                                             node->nbands(), row_stride, OWN_NONE, 1));
  return node;
}

// This needs a support and allocated planes; copy_leaf() ensures both. Rows are support
// coordinates and are turned into plane offsets by subtracting the support's first row.
void Subband::zero_rows_outside(const SupportRange& rows) {
  for (std::int32_t b = 0; b < nbands(); ++b) {
    float* plane = band(b);
    if (!plane) throw NullPointerException();
    for (std::int32_t y = support_->y.lo; y <= support_->y.hi; ++y) {
      if (y >= rows.lo && y <= rows.hi) continue;
      float* row = plane + static_cast<std::ptrdiff_t>(y - support_->y.lo) * row_stride();
      for (std::int32_t x = 0; x < width(); ++x)
        row[static_cast<std::ptrdiff_t>(x) * column_stride()] = 0.0f;
    }
  }
}

std::unique_ptr<Subband> build_subband_tree(std::int32_t W, std::int32_t H, std::int32_t bands,
                                            std::int32_t nlev, const _rectangle& region,
                                            std::int32_t L) {
  // The region's x1 and y1 are taken as the last column and row, not one past them, because
  // support ranges are inclusive.
  const SubbandSupport support{{region.x0, region.x1}, {region.y0, region.y1}};
  // Magnification follows from the sign of L, so a negative level is accepted here and an L above
  // nlev is refused with the status for unmagnified levels. The root ignores the two zeros.
  return std::make_unique<Subband>(W, H, bands, nlev, L, support, L < 0, nullptr, 0, 0);
}

std::unique_ptr<Subband> build_subband_tree(const MrSIDImage& image, const _rectangle& region,
                                            std::int32_t L) {
  return build_subband_tree(image.width(), image.height(), image.num_bands(), image.nlev(), region,
                            L);
}

}  // namespace Orvex
