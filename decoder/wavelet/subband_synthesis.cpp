// Inverse wavelet synthesis of a filled subband tree, level by level up to its root.
#include "decoder/wavelet/subband_synthesis.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "decoder/foundation/exception.h"
#include "decoder/foundation/interrupt.h"
#include "decoder/foundation/null_pointer_exception.h"
#include "decoder/foundation/throw_status.h"
#include "decoder/wavelet/lifting_synthesis.h"

namespace Orvex {
namespace {

// The merge errors tell the faults of a node apart: 1 its low-pass column children (LL, LH)
// missing or covering other columns, 2 their layout, 3 and 4 the same for the high-pass ones
// (HL, HH), 5 the node itself.

// The callbacks are asked whenever this many rows of a node are done, and after each chunk.
constexpr int kRowsBetweenStopChecks = 32;
// Rows handed to a sink at a time: the rows of all bands stay in the cache until it takes them.
constexpr int kSinkChunkRows = 8;

// A child with no support must be one without samples in its high-pass direction.
void check_present(const Subband& child, StatusCode error) {
  if (!child.support() && child.full_width() > 0 && child.full_height() > 0) throw_status(error);
}

// The rows of band b of a child for the in-place vertical pass, which overwrites them.
ChildRows child_rows(Subband& child, int b, StatusCode layout_error) {
  if (!child.support()) return ChildRows{};
  float* data = child.band(b);
  if (!data) throw NullPointerException();
  if (child.column_stride() != 1) throw_status(layout_error);
  return ChildRows{data, child.support()->y.lo, child.support()->y.hi, child.row_stride()};
}

// Sets up the vertical pass over the columns of low (and high, the child high-pass across
// rows below it): it lifts the node's rows in the children's planes, which synthesis no longer
// needs afterwards, low.width samples per row. False when low has no samples.
bool set_up_vertical_pass(InPlaceRowSynthesis& pass, const Subband& node, Subband& low,
                          Subband& high, int b, StatusCode columns_error, StatusCode layout_error) {
  if (!low.support()) return false;
  check_present(high, columns_error);
  if (high.support() && high.support()->x != low.support()->x) throw_status(columns_error);
  const SupportRange rows = node.support()->y;
  pass.set_up(rows.lo, rows.hi, child_rows(low, b, layout_error), child_rows(high, b, layout_error),
              low.support()->x.size(), low.full_height(), high.full_height());
  return true;
}

// The temporaries of merge2, kept across the levels and bands of one synthesis so that
// their memory is had once: a vertical pass of each band over its low-pass and high-pass
// children, the line scratch, and the rows of a chunk handed to a sink.
struct Merge2Scratch {
  std::vector<InPlaceRowSynthesis> low_columns, high_columns;
  std::vector<float> lifting;
  std::vector<float> chunk;
};

// Where the rows of one merge go: row p (support coordinates) of band b at destination(b, p).
// The rows are made chunk_rows at a time, each chunk in every band, and chunk_done(first,
// last) follows each; a chunk of the whole height makes the bands one after the other.
struct MergeOutput {
  int chunk_rows;
  std::function<float*(int b, int p)> destination;
  std::function<void(int first, int last)> chunk_done;
};

// A one-band plane of width x height floats that the node will own; every sample is written by
// the horizontal pass, so it is not cleared first.
Array2DFloat new_plane(int width, int height) {
  Array2DFloat plane(width, height, 1);
  plane.allocate_planes_for_overwrite();
  return plane;
}

// Both vertical passes of each band sweep down the rows together, and each row that they
// complete goes through the horizontal pass while it is still in the cache. A completed
// vertical row stays as it is in the children's planes, so a sweep may run ahead of its chunk.
void merge_rows(Subband& node, Orvex_ProcessCallbacks* callbacks, Merge2Scratch& scratch,
                const MergeOutput& output) {
  if (!callbacks) throw NullPointerException();
  if (!node.support() || !node.has_children()) throw_status(kMerge2Error5);
  Subband& ll = *node.child(0, 0);
  Subband& hl = *node.child(1, 0);
  Subband& lh = *node.child(0, 1);
  Subband& hh = *node.child(1, 1);
  check_present(hl, kMerge2Error3);
  if (!ll.support()) throw_status(kMerge2Error1);

  const SupportRange columns = node.support()->x;
  const SupportRange rows = node.support()->y;
  const auto bands = static_cast<std::size_t>(node.nbands());
  scratch.low_columns.resize(bands);
  scratch.high_columns.resize(bands);
  bool has_high = false;
  for (std::size_t b = 0; b < bands; ++b) {
    const int band = static_cast<int>(b);
    set_up_vertical_pass(scratch.low_columns[b], node, ll, lh, band, kMerge2Error1, kMerge2Error2);
    has_high = set_up_vertical_pass(scratch.high_columns[b], node, hl, hh, band, kMerge2Error3,
                                    kMerge2Error4);
  }
  std::vector<int> swept(bands, rows.lo - 1), made(bands, rows.lo - 1);
  const int chunk_rows = std::max(output.chunk_rows, 1);
  for (int chunk_first = rows.lo; chunk_first <= rows.hi; chunk_first += chunk_rows) {
    const int chunk_last = static_cast<int>(
        std::min<std::int64_t>(rows.hi, std::int64_t{chunk_first} + chunk_rows - 1));
    for (std::size_t b = 0; b < bands; ++b) {
      InPlaceRowSynthesis& low = scratch.low_columns[b];
      InPlaceRowSynthesis& high = scratch.high_columns[b];
      while (made[b] < chunk_last) {
        if (swept[b] <= made[b]) {
          int ready = low.lift_next_rows();
          if (has_high) ready = std::min(ready, high.lift_next_rows());
          if (ready / kRowsBetweenStopChecks != swept[b] / kRowsBetweenStopChecks)
            throw_if_interrupted(callbacks);
          swept[b] = ready;
        }
        const int upto = std::min(swept[b], chunk_last);
        for (int p = made[b] + 1; p <= upto; ++p) {
          const LiftingInput lo{low.row(p), ll.support()->x.lo, ll.support()->x.hi, 1};
          LiftingInput hi{};
          if (has_high) hi = LiftingInput{high.row(p), hl.support()->x.lo, hl.support()->x.hi, 1};
          synthesize_1d(output.destination(static_cast<int>(b), p), columns.lo, columns.hi, lo, hi,
                        ll.full_width(), hl.full_width(), scratch.lifting);
        }
        made[b] = std::max(made[b], upto);
      }
    }
    throw_if_interrupted(callbacks);
    output.chunk_done(chunk_first, chunk_last);
  }
}

// Merges node's children into planes of its own, band after band.
void merge2(Subband& node, Orvex_ProcessCallbacks* callbacks, Merge2Scratch& scratch) {
  if (!node.support()) throw_status(kMerge2Error5);
  const SupportRange rows = node.support()->y;
  const int width = node.support()->x.size(), height = rows.size();
  std::vector<Array2DFloat> planes;
  for (int b = 0; b < node.nbands(); ++b) planes.push_back(new_plane(width, height));
  const MergeOutput output{height,
                           [&](int b, int p) {
                             return planes[static_cast<std::size_t>(b)].band(0) +
                                    static_cast<std::ptrdiff_t>(p - rows.lo) * width;
                           },
                           [](int, int) {}};
  merge_rows(node, callbacks, scratch, output);
  for (int b = 0; b < node.nbands(); ++b) node.set_band(planes[static_cast<std::size_t>(b)], b);
}

// Merges node's children a few rows at a time into the scratch chunk, all bands together, and
// hands each chunk to sink.
void merge2_to(Subband& node, Orvex_ProcessCallbacks* callbacks, Merge2Scratch& scratch,
               const RowSink& sink) {
  if (!node.support()) throw_status(kMerge2Error5);
  const SupportRange rows = node.support()->y;
  const std::ptrdiff_t width = node.support()->x.size();
  const int chunk_rows = std::min(kSinkChunkRows, rows.size());
  const std::ptrdiff_t band_floats = width * chunk_rows;
  scratch.chunk.resize(static_cast<std::size_t>(band_floats) *
                       static_cast<std::size_t>(node.nbands()));
  std::vector<const float*> planes(static_cast<std::size_t>(node.nbands()));
  int chunk_first = rows.lo;
  const MergeOutput output{chunk_rows,
                           [&](int b, int p) {
                             return scratch.chunk.data() + b * band_floats +
                                    static_cast<std::ptrdiff_t>(p - chunk_first) * width;
                           },
                           [&](int first, int last) {
                             for (std::size_t b = 0; b < planes.size(); ++b)
                               planes[b] = scratch.chunk.data() +
                                           static_cast<std::ptrdiff_t>(b) * band_floats;
                             sink(first - rows.lo, last - first + 1, planes.data(), width);
                             chunk_first = last + 1;
                           }};
  merge_rows(node, callbacks, scratch, output);
}

void synthesize_children(Subband& node, Orvex_ProcessCallbacks* callbacks, Merge2Scratch& scratch);

void synthesize(Subband& node, Orvex_ProcessCallbacks* callbacks, Merge2Scratch& scratch) {
  if (!node.has_children()) return;
  synthesize_children(node, callbacks, scratch);
  merge2(node, callbacks, scratch);
  node.destroy_children();
}

void synthesize_children(Subband& node, Orvex_ProcessCallbacks* callbacks, Merge2Scratch& scratch) {
  for (const auto& [k, j] : Subband::kChildOrder) synthesize(*node.child(k, j), callbacks, scratch);
  if (node.organisation() != Subband::kSeparatePlanes) throw_status(kUnknownDataOrganization);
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

void synthesize(Subband& node, Orvex_ProcessCallbacks* callbacks, const RowSink& sink) {
  if (!node.has_children()) {
    if (!node.support()) return;
    std::vector<const float*> planes(static_cast<std::size_t>(node.nbands()));
    for (int b = 0; b < node.nbands(); ++b) {
      planes[static_cast<std::size_t>(b)] = node.band(b);
      if (!node.band(b)) throw NullPointerException();
    }
    if (node.column_stride() != 1) throw_status(kMerge2Error5);
    sink(0, node.height(), planes.data(), node.row_stride());
    return;
  }
  Merge2Scratch scratch;
  synthesize_children(node, callbacks, scratch);
  merge2_to(node, callbacks, scratch, sink);
  node.destroy_children();
}

}  // namespace Orvex
