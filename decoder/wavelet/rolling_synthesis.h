// Synthesis of a whole subband tree walking down the picture, holding only a few rows of each
// level at a time.
#ifndef ORVEX_DECODER_WAVELET_ROLLING_SYNTHESIS_H
#define ORVEX_DECODER_WAVELET_ROLLING_SYNTHESIS_H

#include <functional>
#include <memory>

#include "decoder/foundation/orvex_process_callbacks.h"
#include "decoder/wavelet/subband.h"
#include "decoder/wavelet/subband_synthesis.h"

namespace Orvex {

// Decodes the samples of some rows of a leaf: gets a childless node as Subband::rows_of makes
// it (the leaf's index, weight and columns, a few of its rows, planes to write) and fills it.
using LeafRowsFiller = std::function<void(Subband& rows)>;

// The tree's leaves are decoded a few rows at a time, as the synthesis above them needs the
// rows, and each level keeps only the rows that the level above still reads: what a decode
// holds is some rows of every level whatever the picture's height, and no coefficient is
// decoded or synthesised twice (strips decoded one after another each redo their margins).
// Gives exactly what synthesize() gives for the same tree, row for row.
class RollingSynthesis {
 public:
  // Leaves are decoded leaf_chunk_rows rows at a time (at least 4), in chunks that begin on
  // multiples of it. root must outlive the synthesis; its nodes need no planes. Raises what
  // synthesize() raises for a tree that is not consistent, before anything is decoded.
  RollingSynthesis(const Subband& root, LeafRowsFiller fill, Orvex_ProcessCallbacks* callbacks,
                   int leaf_chunk_rows = kDefaultLeafChunkRows);
  ~RollingSynthesis();
  RollingSynthesis(const RollingSynthesis&) = delete;
  RollingSynthesis& operator=(const RollingSynthesis&) = delete;

  // Hands the root's next count rows to sink a few at a time (rows counted from the root's
  // first row, as synthesize() with a sink counts them). Raises 0x01000022 when fewer rows
  // remain.
  void deliver_next(int count, const RowSink& sink);
  // The root's rows handed over so far.
  int rows_delivered() const { return delivered_; }

  static constexpr int kDefaultLeafChunkRows = 16;

  class NodeRows;

 private:
  LeafRowsFiller fill_;  // before the nodes, which refer to it
  std::unique_ptr<NodeRows> root_;
  int bands_ = 0;
  int first_row_ = 0;
  int height_ = 0;
  int delivered_ = 0;
};

}  // namespace Orvex

#endif
