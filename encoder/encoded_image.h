// The coded picture as the container lays it out: subbands, big blocks, bands, code blocks.
#pragma once

#include <cstdint>
#include <vector>

#include "encoder/huffman_code_builder.h"

namespace Orvex {

// One band of one big block. Without data the band's offset in the block entry is 0.
struct EncodedBand {
  bool has_data = false;
  HuffmanSpec table;
  float step = 0.0f;  // the stored step; the decoder divides it by the subband weight
  int code_block_width = 0;
  int code_block_height = 0;
  // Code blocks in row-major order over the big block, each starting with FF A3.
  std::vector<std::vector<std::uint8_t>> code_blocks;
};

// One big block: its rectangle in the subband's grid (inclusive corners) and one
// entry per band.
struct EncodedBigBlock {
  int x0 = 0;
  int y0 = 0;
  int x1 = -1;
  int y1 = -1;
  std::vector<EncodedBand> bands;
};

struct EncodedSubband {
  std::uint8_t dither_offset_x = 0;
  std::uint8_t dither_offset_y = 0;
  std::vector<EncodedBigBlock> blocks;  // row-major over the subband's block grid
};

struct EncodedImage {
  int width = 0;
  int height = 0;
  int num_bands = 0;
  int nlev = 0;
  std::vector<EncodedSubband> subbands;  // 3 * nlev + 1, in file order
};

// Bytes of coded data (band records and code blocks), the part of the file that
// rate control steers; the header, block entries and metadata come on top.
std::uint64_t coded_data_bytes(const EncodedImage& image);

}  // namespace Orvex
