// Filling the leaves of a subband tree from the file: the big blocks and code blocks under each
// leaf, their Huffman decoding, dequantisation and dither.
#ifndef ORVEX_DECODER_WAVELET_LEAF_DECODER_H
#define ORVEX_DECODER_WAVELET_LEAF_DECODER_H

#include <cstdint>

#include "decoder/database/db_info.h"
#include "decoder/foundation/orvex_process_callbacks.h"
#include "decoder/foundation/rectangle.h"
#include "decoder/wavelet/band_table_cache.h"
#include "decoder/wavelet/code_block_state_cache.h"
#include "decoder/wavelet/subband.h"

namespace Orvex {

class MrSIDImage;

// What the leaf decoder needs of an opened image: its block database (locked and open for the
// decode), its number of levels and whether it was coded with dither.
struct LeafSource {
  DBInfo& database;
  std::int32_t nlev;
  bool dithered;
  // Where the bands' tables are kept between calls; none: each call builds its own.
  BandTableCache* tables = nullptr;
  // The image's block database, levels and dither flag.
  static LeafSource of(const MrSIDImage& image);
};

// Code block j of a big block of rectangle block (subband coordinates) cut into cbw x cbh code
// blocks in row-major order; the last column and row are cut to the block's edges.
_rectangle code_block_rect(const _rectangle& block, std::int32_t cbw, std::int32_t cbh,
                           std::int32_t j);

// Fills one leaf of a tree whose root is at level L: gives it zeroed planes of its support's
// size, then decodes every code block under its support, dequantised with the step that the
// leaf's weight and the level give, dither subtracted from band 0 of dithered images. Resume
// states go through cache, with the bytes of each code block that rows below the window still
// need (read once, not again by every strip). Leaves of levels that the file does not store stay
// zero. Callbacks are asked before and after each code block: missing ones raise
// NullPointerException, a stop Interrupt (the leaf keeps what it has so far).
void decode_leaf(Subband& leaf, const LeafSource& image, std::int32_t L, CodeBlockStateCache& cache,
                 Orvex_ProcessCallbacks* callbacks);

void decode_leaf(Subband& leaf, const MrSIDImage& image, std::int32_t L, CodeBlockStateCache& cache,
                 Orvex_ProcessCallbacks* callbacks);

// Whether some leaf of the tree below root lies under a band that holds code blocks. A tree for
// which this is false holds only zero coefficients, and its synthesis is zero everywhere: the
// decoder then delivers zeros without decoding or synthesising anything. Reads only the block
// headers under the leaves, and stops at the first band with data.
bool tree_has_coded_data(Subband& root, const LeafSource& image);

// decode_leaf on every leaf, in leaf order.
void decode_tree(Subband& root, const LeafSource& image, std::int32_t L, CodeBlockStateCache& cache,
                 Orvex_ProcessCallbacks* callbacks);
void decode_tree(Subband& root, const MrSIDImage& image, std::int32_t L, CodeBlockStateCache& cache,
                 Orvex_ProcessCallbacks* callbacks);

}  // namespace Orvex

#endif
