// Inverse wavelet synthesis of a filled subband tree, level by level up to its root.
#ifndef ORVEX_DECODER_WAVELET_SUBBAND_SYNTHESIS_H
#define ORVEX_DECODER_WAVELET_SUBBAND_SYNTHESIS_H

#include <cstddef>
#include <functional>

#include "decoder/foundation/orvex_process_callbacks.h"
#include "decoder/wavelet/subband.h"

namespace Orvex {

// Synthesises the tree below node (children first) and leaves node with one plane per band of
// its support's size and no children. Every node must have separate child planes
// (organisation 1); anything else raises 0x0100001d. Callbacks are asked between column
// groups of the vertical passes: missing ones raise NullPointerException, a stop Interrupt.
void synthesize(Subband& node, Orvex_ProcessCallbacks* callbacks);

// Receives rows of a synthesised node: rows first .. first + count - 1 (counted from the node's
// first row), row r of band b at planes[b] + r * row_stride. The rows are valid during the call.
using RowSink = std::function<void(int first, int count, const float* const* planes,
                                   std::ptrdiff_t row_stride)>;

// Synthesises like synthesize(), but hands node's own rows to sink a few at a time as they are
// done, all bands together, instead of keeping them as planes: they reach the caller while they
// are still in the cache. A node without children hands over its planes in one call. Afterwards
// node has no children (and no planes of its own when it had children).
void synthesize(Subband& node, Orvex_ProcessCallbacks* callbacks, const RowSink& sink);

// One level: merges the four children of node into node's planes: columns first (row-wise,
// low-pass and high-pass children in turn), then rows. The vertical pass lifts in the
// children's planes, so their samples are overwritten (synthesize destroys them afterwards).
void merge2(Subband& node, Orvex_ProcessCallbacks* callbacks);

}  // namespace Orvex

#endif
