/*
 * Works out file sizes by adding the layout's fixed pieces to the lengths of the stored vectors,
 * writing nothing.
 */
#include "encoder/encoded_image.h"

#include "encoder/container_writer.h"

namespace Orvex {

std::uint64_t subband_file_bytes(const SubbandPart& subband, int num_bands) {
  std::uint64_t total = 8 + subband.blocks.size() * block_entry_size(num_bands);
  for (const BlockEntryPart& block : subband.blocks) {
    for (const auto& band : block.bands) {
      if (!band) continue;
      total += band_record_size(band->huffval.size(), band->code_blocks.size());
      for (const auto& bytes : band->code_blocks) total += bytes.size();
    }
  }
  return total;
}

std::uint64_t header_file_bytes(int nlev) {
  // Each subband takes 4 table bytes: nlev = 2 gives 23 + 28 + 6 = 57.
  return 23 + 4 * (3 * static_cast<std::uint64_t>(nlev) + 1) + 6;
}

}  // namespace Orvex
