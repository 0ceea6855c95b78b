// Where a container writer put each part of a file: the offsets that a reader
// follows, so that tests can check them or patch the bytes behind them.
#pragma once

#include <cstdint>
#include <vector>

namespace Orvex {

struct BandLayout {
  // 0 when the band has no data in this block.
  std::uint32_t record_offset = 0;
  std::vector<std::uint32_t> code_block_offsets;
};

struct BlockEntryLayout {
  std::uint32_t entry_offset = 0;
  std::vector<BandLayout> bands;
};

struct SubbandLayout {
  std::uint32_t record_offset = 0;
  std::vector<BlockEntryLayout> blocks;
};

struct ContainerLayout {
  // Offset of the subband table's first entry.
  static constexpr std::uint32_t kSubbandTableOffset = 23;

  // Offset of FF D0, when the header has the end-of-data marker.
  std::uint32_t end_of_data_marker_offset = 0;
  std::vector<SubbandLayout> subbands;
  // Where the coded data ends: the metadata block, or the trailing two bytes.
  std::uint32_t metadata_offset = 0;
  std::uint64_t file_size = 0;
};

}  // namespace Orvex
