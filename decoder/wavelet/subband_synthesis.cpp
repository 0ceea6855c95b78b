// Inverse wavelet synthesis of a filled subband tree, level by level up to its root.
#include "decoder/wavelet/subband_synthesis.h"

#include <algorithm>
#include <vector>

#include "decoder/foundation/exception.h"
#include "decoder/foundation/interrupt.h"
#include "decoder/foundation/null_pointer_exception.h"
#include "decoder/wavelet/lifting_synthesis.h"

namespace Orvex {
namespace {

constexpr StatusCode kUnknownOrganisation = 0x0100001d;
constexpr StatusCode kLowColumnsDiffer = 0x0100001e;
constexpr StatusCode kLowLayout = 0x0100001f;
constexpr StatusCode kHighColumnsDiffer = 0x01000020;
constexpr StatusCode kHighLayout = 0x01000021;
constexpr StatusCode kOutputLayout = 0x01000022;

// Columns lifted together in one row-wise vertical pass: rows of this many floats stay in the
// cache across the four lifting steps, and the callbacks are asked after each group.
constexpr int kColumnGroup = 256;

void check_stop(Orvex_ProcessCallbacks* callbacks) {
  if (callbacks->interrupted()) throw Interrupt();
}

// A child with no support must be one without samples in its high-pass direction.
void check_present(const Subband& child, StatusCode error) {
  if (!child.support() && child.full_width() > 0 && child.full_height() > 0) throw Exception(error);
}

// The rows of band b of a child for the in-place vertical pass, which overwrites them.
ChildRows child_rows(Subband& child, int b, StatusCode layout_error) {
  if (!child.support()) return ChildRows{};
  float* data = child.band(b);
  if (!data) throw NullPointerException();
  if (child.column_stride() != 1) throw Exception(layout_error);
  return ChildRows{data, child.support()->y.lo, child.support()->y.hi, child.row_stride()};
}

// Vertical pass over the columns of low (and high, the child high-pass across rows below it):
// lifts the node's rows in the children's planes, which synthesis no longer needs afterwards.
// Afterwards pass.row(p) is row p of the node's support, low.width samples long.
void vertical_pass(InPlaceRowSynthesis& pass, const Subband& node, Subband& low, Subband& high,
                   int b, StatusCode columns_error, StatusCode layout_error,
                   Orvex_ProcessCallbacks* callbacks) {
  if (!low.support()) return;
  check_present(high, columns_error);
  if (high.support() && high.support()->x != low.support()->x) throw Exception(columns_error);
  const int width = low.support()->x.size();
  const SupportRange rows = node.support()->y;
  pass.set_up(rows.lo, rows.hi, child_rows(low, b, layout_error), child_rows(high, b, layout_error),
              width, low.full_height(), high.full_height());
  for (int x = 0; x < width; x += kColumnGroup) {
    pass.lift(x, std::min(kColumnGroup, width - x));
    check_stop(callbacks);
  }
}

// The temporaries of merge2, kept across the levels and bands of one synthesis so that
// their memory is had once.
struct Merge2Scratch {
  InPlaceRowSynthesis low_columns, high_columns;
  std::vector<float> lifting;
};

// A one-band plane of width x height floats that the node will own; every sample is written by
// the horizontal pass, so it is not cleared first.
Array2DFloat new_plane(int width, int height) {
  float* planes[1] = {
      new float[static_cast<std::size_t>(width) * static_cast<std::size_t>(height)]};
  return Array2DFloat(planes, width, height, 1, width, Array2DFloat::OWN_ALL, 1);
}

void merge2(Subband& node, Orvex_ProcessCallbacks* callbacks, Merge2Scratch& scratch) {
  if (!callbacks) throw NullPointerException();
  if (!node.support() || !node.has_children()) throw Exception(kOutputLayout);
  Subband& ll = *node.child(0, 0);
  Subband& hl = *node.child(1, 0);
  Subband& lh = *node.child(0, 1);
  Subband& hh = *node.child(1, 1);
  check_present(hl, kHighColumnsDiffer);
  if (!ll.support()) throw Exception(kLowColumnsDiffer);

  const SupportRange columns = node.support()->x;
  const SupportRange rows = node.support()->y;
  const int width = columns.size(), height = rows.size();
  for (int b = 0; b < node.nbands(); ++b) {
    vertical_pass(scratch.low_columns, node, ll, lh, b, kLowColumnsDiffer, kLowLayout, callbacks);
    vertical_pass(scratch.high_columns, node, hl, hh, b, kHighColumnsDiffer, kHighLayout,
                  callbacks);
    Array2DFloat plane = new_plane(width, height);
    float* out = plane.band(0);
    for (int y = 0; y < height; ++y) {
      const LiftingInput lo{scratch.low_columns.row(rows.lo + y), ll.support()->x.lo,
                            ll.support()->x.hi, 1};
      LiftingInput hi{};
      if (hl.support())
        hi = LiftingInput{scratch.high_columns.row(rows.lo + y), hl.support()->x.lo,
                          hl.support()->x.hi, 1};
      synthesize_1d(out + static_cast<std::ptrdiff_t>(y) * plane.row_stride(), columns.lo,
                    columns.hi, lo, hi, ll.full_width(), hl.full_width(), scratch.lifting);
    }
    node.set_band(plane, b);
  }
}

void synthesize(Subband& node, Orvex_ProcessCallbacks* callbacks, Merge2Scratch& scratch) {
  if (!node.has_children()) return;
  for (const auto& [k, j] : Subband::kChildOrder) synthesize(*node.child(k, j), callbacks, scratch);
  if (node.organisation() != Subband::kSeparatePlanes) throw Exception(kUnknownOrganisation);
  merge2(node, callbacks, scratch);
  node.destroy_children();
}

}  // namespace

void merge2(Subband& node, Orvex_ProcessCallbacks* callbacks) {
  Merge2Scratch scratch;
  merge2(node, callbacks, scratch);
}

void synthesize(Subband& node, Orvex_ProcessCallbacks* callbacks) {
  Merge2Scratch scratch;
  synthesize(node, callbacks, scratch);
}

}  // namespace Orvex
