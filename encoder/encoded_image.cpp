#include "encoder/encoded_image.h"

namespace Orvex {

std::uint64_t coded_data_bytes(const EncodedImage& image) {
  std::uint64_t total = 0;
  for (const EncodedSubband& subband : image.subbands) {
    for (const EncodedBigBlock& block : subband.blocks) {
      for (const EncodedBand& band : block.bands) {
        if (!band.has_data) continue;
        // Marker, counts, symbols, step, code-block size, one offset per code block.
        total += 2 + 16 + band.table.values.size() + 4 + 8 + 4 * band.code_blocks.size();
        for (const auto& bytes : band.code_blocks) total += bytes.size();
      }
    }
  }
  return total;
}

}  // namespace Orvex
