// The subband tree of a decode request: which part of which wavelet subband a region at a
// level needs, with the margins that synthesis reads, and its reuse between strips.
#ifndef ORVEX_DECODER_WAVELET_SUBBAND_H
#define ORVEX_DECODER_WAVELET_SUBBAND_H

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "decoder/foundation/rectangle.h"
#include "decoder/wavelet/array2d.h"
#include "decoder/wavelet/support_range.h"

namespace Orvex {

class MrSIDImage;

// The samples of a node that a request needs, inclusive, in the node's own coordinates.
struct SubbandSupport {
  SupportRange x;
  SupportRange y;
  friend bool operator==(const SubbandSupport&, const SubbandSupport&) = default;
};

// One node: the root stands for the requested region, inner nodes for intermediate low-pass
// images, leaves for stored subbands. The Array2DFloat part holds the node's planes (one per
// band, of its support's size) once a leaf is decoded or an inner node synthesised.
// Child (k, j) holds the parent's positions (2x + k, 2y + j): k = 1 high-pass across columns,
// j = 1 high-pass across rows; only (0, 0) children have children.
// A high-pass child of a node one sample wide (or high) has no sample at all: it gets full size
// 0 and no support, and synthesis passes the low-pass samples through in that direction.
class Subband : public Array2DFloat {
 public:
  static constexpr std::int32_t kSeparatePlanes = 1;  // the only organisation built here
  // The deepest tree built: more levels than any 32-bit image size can halve.
  static constexpr int kMaxTreeDepth = 40;

  // Builds a node at `level` and, recursively, its children; numbers the leaves when it is a
  // root. W and H are the image's full-resolution size; support is none only for a node of
  // full size 0. Throws InvalidArgumentException with the catalogue texts for a support
  // outside the node or a level outside 0..nlev (below 0 only with magnify).
  Subband(std::int32_t W, std::int32_t H, std::int32_t bands, std::int32_t nlev, std::int32_t level,
          const std::optional<SubbandSupport>& support, bool magnify, Subband* parent, int k,
          int j);
  ~Subband() override;

  std::int32_t index() const { return index_; }
  std::int32_t depth_factor() const { return depth_factor_; }
  std::int32_t full_width() const { return full_width_; }
  std::int32_t full_height() const { return full_height_; }
  std::int32_t organisation() const { return organisation_; }
  float weight() const { return weight_; }
  const std::optional<SubbandSupport>& support() const { return support_; }
  bool magnify() const { return magnify_; }
  Subband* parent() const { return parent_; }

  bool has_children() const { return children_[0][0] != nullptr; }
  Subband* child(int k, int j) const { return children_[k][j].get(); }
  void destroy_children();

  // Calls f on every leaf in leaf order (the order of the file's subbands).
  template <class F>
  void for_each_leaf(F&& f) {
    if (!has_children()) {
      f(*this);
      return;
    }
    for (const auto& [k, j] : kChildOrder) children_[k][j]->for_each_leaf(f);
  }

  // The part of tree a that tree b covers too (consecutive strips of one region), with a's
  // decoded leaf samples; none when they share no low-pass samples. A node that the trees do
  // not share (also a leaf) gets no support rather than an error: nothing of it is reused.
  static std::unique_ptr<Subband> intersect(const Subband* a, const Subband* b,
                                            Subband* parent = nullptr);
  // The rows of tree a after those of b, where b covers the first rows of a. Where b has no
  // support but a has, the node keeps all of a's rows, so that nothing needed goes undecoded.
  static std::unique_ptr<Subband> difference(const Subband* a, const Subband* b,
                                             Subband* parent = nullptr);
  // Copies the decoded samples of src's leaves into the matching leaves of this tree.
  void copy(const Subband* src);
  // Makes the leaves of this tree (rows of whole's leaves, as difference() gives them) views of
  // the matching rows of whole's leaf planes, which whole allocates unset where it has none:
  // decoding this tree then fills whole without a copy. whole must outlive the views.
  void view_rows_of(Subband& whole);

  // A childless node of rows `rows` of leaf (inside its support, all of its columns) whose
  // planes are views of the caller's planes[0 .. nbands - 1], rows row_stride floats apart: a
  // leaf decoded a few rows at a time into memory that the caller reuses. Anything else than a
  // leaf's rows raises 0x0100001c.
  static std::unique_ptr<Subband> rows_of(const Subband& leaf, const SupportRange& rows,
                                          float* const* planes, std::int32_t row_stride);

  // Sets the organisation field (tests of synthesis only).
  void set_organisation(std::int32_t organisation) { organisation_ = organisation; }

  // The children in the order that leaf numbering and synthesis use.
  static constexpr std::array<std::array<int, 2>, 4> kChildOrder = {
      {{0, 0}, {1, 0}, {0, 1}, {1, 1}}};

 private:
  // A childless node shaped after `like`, as intersect and difference build them.
  Subband(const Subband& like, const std::optional<SubbandSupport>& support, Subband* parent);

  void number_leaves(std::int32_t& next);
  void copy_leaf(const Subband& src);
  // Zeros every row of every plane outside rows (support coordinates).
  void zero_rows_outside(const SupportRange& rows);

  std::int32_t index_ = 0;
  std::int32_t reserved_ = 0;
  std::int32_t depth_factor_ = 1;
  std::int32_t full_width_ = 0;
  std::int32_t full_height_ = 0;
  std::int32_t organisation_ = kSeparatePlanes;
  float weight_ = 1.0f;
  std::optional<SubbandSupport> support_;
  std::array<std::array<std::unique_ptr<Subband>, 2>, 2> children_;
  Subband* parent_ = nullptr;
  bool magnify_ = false;
};

// The tree for region (in the coordinates of the image at level L) of an image of W x H
// samples with nlev levels; its root is at level L (below 0 magnifies).
std::unique_ptr<Subband> build_subband_tree(std::int32_t W, std::int32_t H, std::int32_t bands,
                                            std::int32_t nlev, const _rectangle& region,
                                            std::int32_t L);
// The same with the image's size, bands and levels.
std::unique_ptr<Subband> build_subband_tree(const MrSIDImage& image, const _rectangle& region,
                                            std::int32_t L);

}  // namespace Orvex

#endif
