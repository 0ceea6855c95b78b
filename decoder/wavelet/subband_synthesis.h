// Inverse wavelet synthesis of a filled subband tree, level by level up to its root.
#ifndef ORVEX_DECODER_WAVELET_SUBBAND_SYNTHESIS_H
#define ORVEX_DECODER_WAVELET_SUBBAND_SYNTHESIS_H

#include "decoder/foundation/orvex_process_callbacks.h"
#include "decoder/wavelet/subband.h"

namespace Orvex {

// Synthesises the tree below node (children first) and leaves node with one plane per band of
// its support's size and no children. Every node must have separate child planes
// (organisation 1); anything else raises 0x0100001d. Callbacks are asked between column
// groups of the vertical passes: missing ones raise NullPointerException, a stop Interrupt.
void synthesize(Subband& node, Orvex_ProcessCallbacks* callbacks);

// One level: merges the four children of node into node's planes: columns first (row-wise,
// low-pass and high-pass children in turn), then rows. The vertical pass lifts in the
// children's planes, so their samples are overwritten (synthesize destroys them afterwards).
void merge2(Subband& node, Orvex_ProcessCallbacks* callbacks);

}  // namespace Orvex

#endif
