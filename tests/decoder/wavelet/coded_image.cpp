// Test-only MrSID files whose subbands hold chosen quantisation indices.
#include "tests/decoder/wavelet/coded_image.h"

#include <algorithm>

#include "decoder/database/subband_extent.h"
#include "tests/decoder/wavelet/code_block_writer.h"

namespace Orvex::test {

// Turns a spec into container parts in memory: each subband is cut into big blocks, each big block
// into code blocks, and the indices that the spec's callbacks give are coded with one shared test
// code. Big blocks go row by row, as do the code blocks inside them. The index callback has no
// default, so a caller must set it before a band with data is built.
ContainerParts coded_image(const CodedImageSpec& spec) {
  ContainerParts parts;
  parts.header.num_bands = spec.bands;
  parts.header.nlev = spec.nlev;
  parts.header.width = spec.width;
  parts.header.height = spec.height;
  const TestCode& code = default_test_code();
  for (int s = 0; s < 3 * spec.nlev + 1; ++s) {
    const SubbandExtent extent = subband_extent(spec.width, spec.height, spec.nlev, s);
    SubbandPart subband;
    // The offsets differ from subband to subband and wrap modulo 256: at s = 2, 91 * 2 + 120 = 302
    // is stored as 46.
    subband.dither_offset_x = static_cast<std::uint8_t>(37 * s + 1);
    subband.dither_offset_y = static_cast<std::uint8_t>(91 * s + 120);
    for (int by = 0; by < extent.height; by += spec.block_size) {
      for (int bx = 0; bx < extent.width; bx += spec.block_size) {
        BlockEntryPart block;
        block.x0 = bx;
        block.y0 = by;
        // Corners are inclusive: an extent of 20 in blocks of 16 gives 0 to 15, then 16 to 19.
        block.x1 = std::min(bx + spec.block_size, extent.width) - 1;
        block.y1 = std::min(by + spec.block_size, extent.height) - 1;
        const int k = static_cast<int>(subband.blocks.size());
        for (int b = 0; b < spec.bands; ++b) {
          if (spec.empty(b, s, k)) {
            // An empty entry holds the band's place, so later bands keep their position.
            block.bands.emplace_back();
            continue;
          }
          BandRecordPart band;
          band.bits = code.bits;
          band.huffval = code.huffval;
          band.quant_step = spec.step(b, s);
          band.code_block_width = spec.cbw;
          band.code_block_height = spec.cbh;
          for (int cy = block.y0; cy <= block.y1; cy += spec.cbh) {
            for (int cx = block.x0; cx <= block.x1; cx += spec.cbw) {
              std::vector<std::int32_t> indices;
              for (int y = cy; y <= std::min(cy + spec.cbh - 1, block.y1); ++y)
                for (int x = cx; x <= std::min(cx + spec.cbw - 1, block.x1); ++x)
                  indices.push_back(spec.index(b, s, x, y));
              band.code_blocks.push_back(encode_block(indices, code, {}));
            }
          }
          block.bands.emplace_back(std::move(band));
        }
        subband.blocks.push_back(std::move(block));
      }
    }
    parts.subbands.push_back(std::move(subband));
  }
  return parts;
}

}  // namespace Orvex::test
