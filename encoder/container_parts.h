// The parts of a MrSID container as a writer receives them: header values,
// subbands, block entries, band records, coded bytes and the metadata block.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace Orvex {

// One band of one big block: its Huffman table, its step and its code blocks.
struct BandRecordPart {
  // Number of codes of each length 1..16 (at most 127 each: readers sum them
  // as signed bytes).
  std::array<std::uint8_t, 16> bits{};
  // The symbols in code order; as many as the counts sum to.
  std::vector<std::uint8_t> huffval;
  float quant_step = 0.0f;
  std::int32_t code_block_width = 0;
  std::int32_t code_block_height = 0;
  // The coded bytes of each code block (marker FF A3 first), in row-major order
  // of the code-block tiling of the block's rectangle.
  std::vector<std::vector<std::uint8_t>> code_blocks;
};

// One big block of a subband: its rectangle (inclusive corners, in the
// subband's coefficient grid) and one record per band; an absent record is
// written as band offset 0 ("no data").
struct BlockEntryPart {
  std::int32_t x0 = 0;
  std::int32_t y0 = 0;
  std::int32_t x1 = -1;
  std::int32_t y1 = -1;
  std::vector<std::optional<BandRecordPart>> bands;
};

struct SubbandPart {
  std::uint8_t dither_offset_x = 0;
  std::uint8_t dither_offset_y = 0;
  std::vector<BlockEntryPart> blocks;
};

// The values that go before the subband records.
struct ContainerHeader {
  std::array<std::uint8_t, 3> version{1, 0, 0};
  std::int32_t num_bands = 1;
  std::int32_t nlev = 0;
  std::int32_t width = 1;
  std::int32_t height = 1;
  // Whether FF D0 and the metadata offset follow the subband table. Without
  // them the file has no metadata and its last two bytes end the coded data.
  bool end_of_data_marker = true;
  // Entries of the subband table; 3 * nlev + 1 unless a test asks otherwise.
  std::optional<std::int32_t> subband_count;

  std::int64_t num_subbands() const {
    return subband_count ? *subband_count : 3 * std::int64_t{nlev} + 1;
  }
};

// A whole file's worth of parts, for writing in one call.
struct ContainerParts {
  ContainerHeader header;
  std::vector<SubbandPart> subbands;
  // The serialised metadata block (FF D1 ...), written where the end-of-data
  // marker's offset points.
  std::vector<std::uint8_t> metadata_block;
};

}  // namespace Orvex
