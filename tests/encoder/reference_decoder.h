// A plain decoder of coded pictures, written from the decoder's rules, as the encoder tests'
// oracle.
#pragma once

#include <cstdint>
#include <vector>

#include "encoder/colour_planes.h"
#include "encoder/encoded_image.h"
#include "encoder/huffman_code_builder.h"
#include "encoder/sample_plane.h"

namespace Orvex::testing {

// Decodes the indices of a whole code block (width x height), walking the
// Huffman tree bit by bit with the decoder's two stuffing rules. `bytes` are the
// block's bytes followed by the two bytes that a reader fetches past its end.
// Throws std::runtime_error on a marker, an unused branch or a read past the bytes.
std::vector<std::int32_t> decode_code_block(const HuffmanSpec& table,
                                            const std::vector<std::uint8_t>& bytes, int width,
                                            int height);

// Dequantises and synthesises every plane at level 0 (pattern: the dither
// pattern, or null when the picture was coded without dither).
std::vector<SamplePlane> decode_planes(const EncodedImage& image, const float* pattern);

std::vector<std::uint8_t> decode_pixels(const EncodedImage& image, const float* pattern,
                                        PixelModel model);

}  // namespace Orvex::testing
