// Small MrSID containers for tests: parts with recognisable code-block bytes,
// whole tiled pictures, scratch files and byte patches.
#include "tests/support/container_fixture.h"

#include <algorithm>

#include "decoder/database/subband_extent.h"

namespace Orvex::TestSupport {

Orvex::BandRecordPart make_band(std::int32_t w, std::int32_t h, std::int32_t cbw, std::int32_t cbh,
                                std::uint8_t tag, std::size_t payload) {
  Orvex::BandRecordPart band;
  band.bits[0] = 2;
  band.huffval = {0, 107};
  // The step follows the tag, so bands with different tags also differ here: tag 16 gives 16.5.
  band.quant_step = 0.5f + tag;
  band.code_block_width = cbw;
  band.code_block_height = cbh;
  // Both divisions round up, so partial code blocks at the right and bottom edges count: a 10 x 5
  // block with 4 x 4 code blocks needs 3 * 2 = 6.
  const std::int32_t m = ((w + cbw - 1) / cbw) * ((h + cbh - 1) / cbh);
  for (std::int32_t j = 0; j < m; ++j)
    band.code_blocks.push_back(expected_code_block(tag, j, payload));
  return band;
}

// make_band fills its code blocks through this function, so a test's expected bytes and the
// container's cannot drift apart. The sum wraps at 256: tag 250 with j 10 gives bytes of 4.
std::vector<std::uint8_t> expected_code_block(std::uint8_t tag, std::int32_t j,
                                              std::size_t payload) {
  std::vector<std::uint8_t> bytes{0xFF, 0xA3};
  bytes.insert(bytes.end(), payload, static_cast<std::uint8_t>(tag + j));
  return bytes;
}

// The corners are inclusive, so x0 = 4 and x1 = 7 make a block 4 wide.
Orvex::BlockEntryPart make_block(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                                 std::int32_t num_bands, std::uint8_t tag,
                                 const std::vector<bool>& has_data, std::int32_t code_block_size) {
  Orvex::BlockEntryPart block;
  block.x0 = x0;
  block.y0 = y0;
  block.x1 = x1;
  block.y1 = y1;
  for (std::int32_t b = 0; b < num_bands; ++b) {
    // A non-empty has_data needs an entry for each band, or at() throws. A band without data still
    // gets an empty element, which keeps list position equal to band number.
    if (has_data.empty() || has_data.at(b))
      block.bands.emplace_back(make_band(x1 - x0 + 1, y1 - y0 + 1, code_block_size, code_block_size,
                                         static_cast<std::uint8_t>(tag + 16 * b)));
    else
      block.bands.emplace_back();
  }
  return block;
}

Orvex::ContainerParts tiled_container(std::int32_t width, std::int32_t height, std::int32_t nlev,
                                      std::int32_t num_bands, std::int32_t block_size,
                                      std::int32_t code_block_size) {
  Orvex::ContainerParts parts;
  parts.header.num_bands = num_bands;
  parts.header.nlev = nlev;
  parts.header.width = width;
  parts.header.height = height;
  std::uint8_t tag = 0;
  // Three subbands per level plus one: nlev 2 gives 7.
  for (std::int32_t s = 0; s < 3 * nlev + 1; ++s) {
    const Orvex::SubbandExtent extent = Orvex::subband_extent(width, height, nlev, s);
    Orvex::SubbandPart subband;
    // Offsets vary with the subband, so a mix-up shows: subband 4 gets 12 and 21.
    subband.dither_offset_x = static_cast<std::uint8_t>(3 * s);
    subband.dither_offset_y = static_cast<std::uint8_t>(5 * s + 1);
    // Blocks run row by row from the top left. block_size must be positive, or the loops never
    // advance.
    for (std::int32_t y = 0; y < extent.height; y += block_size)
      for (std::int32_t x = 0; x < extent.width; x += block_size) {
        // The minimum cuts edge blocks and the -1 makes corners inclusive: an extent of 10 with
        // blocks of 4 gives 0 to 3, 4 to 7 and 8 to 9.
        subband.blocks.push_back(make_block(x, y, std::min(x + block_size, extent.width) - 1,
                                            std::min(y + block_size, extent.height) - 1, num_bands,
                                            tag, {}, code_block_size));
        // The tag runs on across subbands. As 7 is odd, the wrapping byte takes all 256 values
        // before one repeats.
        tag = static_cast<std::uint8_t>(tag + 7);
      }
    parts.subbands.push_back(std::move(subband));
  }
  return parts;
}

Orvex::ContainerParts blockless_container(std::int32_t width, std::int32_t height,
                                          std::int32_t nlev, std::int32_t num_bands) {
  Orvex::ContainerParts parts;
  parts.header.num_bands = num_bands;
  parts.header.nlev = nlev;
  parts.header.width = width;
  parts.header.height = height;
  // The subband entries must still exist, in the same number as in tiled_container; only their
  // block lists stay empty.
  parts.subbands.resize(static_cast<std::size_t>(3 * nlev + 1));
  return parts;
}

// Most significant byte first: 0x01020304 is stored as 01 02 03 04. The vector never grows; at()
// throws past its end, after any bytes that did fit were written.
void patch_be32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes.at(offset + i) = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

void patch_u8(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint8_t value) {
  bytes.at(offset) = value;
}

// Reverses patch_be32: each step shifts the earlier bytes up by eight bits, so 01 02 becomes
// 0x0102 after two rounds.
std::uint32_t read_be32(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | bytes.at(offset + i);
  return v;
}

}  // namespace Orvex::TestSupport
