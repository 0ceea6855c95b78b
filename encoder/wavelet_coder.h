// Quantises and entropy-codes transformed planes into the subbands of a coded picture.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "encoder/container_parts.h"
#include "encoder/encoded_image.h"
#include "encoder/sample_plane.h"

namespace Orvex {

// Planes after forward_transform, all of the same size, band 0 first.
struct WaveletPlanes {
  int width = 0;
  int height = 0;
  int nlev = 0;
  std::vector<SamplePlane> planes;
};

struct CodingParameters {
  float base_step = 1.0f;  // stored in every band record; uniform once the weights divide it
  int big_block_size = 512;
  int code_block_width = 64;
  int code_block_height = 64;
  // 128 x 128 pattern values, row after row, added to band 0 times the step
  // before quantising (the decoder subtracts them); none: no dither.
  const float* dither_pattern = nullptr;
  // The planes are bands first_band, first_band + 1, ... of the picture; the
  // pattern applies to band 0 only.
  int first_band = 0;
  // The planes are all of the picture's bands: the coder itself keeps a band with
  // data in every block entry. Otherwise whoever merges the bands calls
  // keep_one_band_per_block.
  bool all_bands = true;
};

// Squared reconstruction error of the coefficients, per plane and subband, as the
// decoder will reconstruct them (dither removed).
struct CodingErrors {
  std::vector<std::vector<double>> squared_error;  // [plane][subband]
  std::vector<std::uint64_t> samples;              // [subband]
  std::uint64_t clamped = 0;                       // indices cut to the coded range
};

// Where subband s puts the 128 x 128 dither pattern.
std::uint8_t dither_offset_x(int subband);
std::uint8_t dither_offset_y(int subband);

// The smallest base step at which no index leaves the coded range (|q| <= 32768).
float minimum_base_step(const WaveletPlanes& planes, const CodingParameters& parameters);

// Receives each coded subband, index 0 first, as soon as it is complete.
using SubbandSink = std::function<void(int index, SubbandPart&& subband)>;

// Codes every subband of every plane; big blocks tile each subband from its
// top-left corner, code blocks tile each big block. A band whose indices are all
// zero in a block gets no record, except that every block keeps at least one
// (band 0 with empty code blocks), so that a reader can always derive the length
// of the previous entry's last code block from the next entry.
// With reconstruction (planes of the same layout), each coefficient is also
// written there as the decoder will bring it back (dither removed).
void code_wavelet_planes(const WaveletPlanes& planes, const CodingParameters& parameters,
                         CodingErrors* errors, const SubbandSink& sink,
                         WaveletPlanes* reconstruction = nullptr);

// Gives band 0 of every block entry whose bands are all without data a record of
// empty code blocks, since a reader derives the previous entry's last code-block
// length from the next entry's first band record.
void keep_one_band_per_block(SubbandPart& subband, const CodingParameters& parameters);

// Puts the bands of `part` (coded with all_bands off) into `merged` after its own.
void append_bands(SubbandPart& merged, SubbandPart&& part);

// The same, collected into one picture in memory.
EncodedImage code_wavelet_planes(const WaveletPlanes& planes, const CodingParameters& parameters,
                                 CodingErrors* errors = nullptr);

}  // namespace Orvex
