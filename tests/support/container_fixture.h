// Small MrSID containers for tests: parts with recognisable code-block bytes,
// whole tiled pictures and byte patches.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "encoder/container_layout.h"
#include "encoder/container_parts.h"
#include "tests/support/scratch_folder.h"

namespace Orvex::TestSupport {

// A band record over a w x h block, tiled by cbw x cbh code blocks. Code block
// j holds FF A3 and then `payload` bytes, every one equal to the low byte of
// (tag + j), so that a test can tell which bytes it was handed. The Huffman
// table has two codes of length 1 (symbols 0 and 107).
Orvex::BandRecordPart make_band(std::int32_t w, std::int32_t h, std::int32_t cbw, std::int32_t cbh,
                                std::uint8_t tag, std::size_t payload = 3);

// A block entry over the rectangle with a band record in every band of
// has_data (all bands when it is empty); tags are tag, tag + 16, ...
Orvex::BlockEntryPart make_block(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                                 std::int32_t num_bands, std::uint8_t tag,
                                 const std::vector<bool>& has_data = {},
                                 std::int32_t code_block_size = 4);

// A whole picture: every subband cut into big blocks of block_size x
// block_size (smaller at the right and bottom edges), every band with data.
Orvex::ContainerParts tiled_container(std::int32_t width, std::int32_t height, std::int32_t nlev,
                                      std::int32_t num_bands, std::int32_t block_size,
                                      std::int32_t code_block_size);

// A picture of that size whose subbands hold no block at all: every
// coefficient is zero. A few dozen bytes claim as many pixels as the header
// says, which is what tests of bounded memory need.
Orvex::ContainerParts blockless_container(std::int32_t width, std::int32_t height,
                                          std::int32_t nlev, std::int32_t num_bands);

// The bytes the expected layout says code block j of a band made by make_band
// holds.
std::vector<std::uint8_t> expected_code_block(std::uint8_t tag, std::int32_t j,
                                              std::size_t payload = 3);

// Overwrites bytes at offset.
void patch_be32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value);
void patch_u8(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint8_t value);
std::uint32_t read_be32(const std::vector<std::uint8_t>& bytes, std::size_t offset);

}  // namespace Orvex::TestSupport
