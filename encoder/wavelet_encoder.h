// The encoder of a picture: colour planes, forward transform, choice of step, coding into a file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "encoder/colour_planes.h"
#include "encoder/container_parts.h"
#include "encoder/encoded_image.h"
#include "encoder/wavelet_coder.h"

namespace Orvex {

struct EncoderOptions {
  int levels = -1;  // -1: halve until the coarsest image is at most 64 samples across
  // Blocks of 256 code smaller files than 512 / 64 x 64 (the tables fit the
  // coefficients more closely).
  int big_block_size = 256;
  int code_block_width = 256;
  int code_block_height = 256;
  float base_step = 2.0f;  // quality: the stored quantisation step
  // Off by default: without dither files are some 13 % smaller at the same
  // PSNR and decode faster, and a dithered file decodes exactly only with a
  // decoder that has the same pattern beyond its first values.
  bool dither = false;
  double target_bpp = 0.0;   // > 0: the finest step whose file stays within this rate
  double target_psnr = 0.0;  // > 0: the coarsest step predicted to reach this PSNR (dB)
};

struct EncodeReport {
  int nlev = 0;
  float base_step = 0.0f;    // the largest stored step of any band
  bool step_raised = false;  // the asked step was finer than the coded range allows
  int trials = 0;            // codings that the step search ran
  bool target_met = true;    // false: no step reaches the rate or PSNR asked for
  double predicted_psnr = 0.0;
  // predicted_psnr was measured on the reconstructed picture (a PSNR target),
  // not predicted from the coefficients' errors.
  bool psnr_measured = false;
  std::uint64_t file_bytes = 0;
};

// Levels chosen when none are asked for.
int default_levels(int width, int height);

class WaveletEncoder {
 public:
  // pattern: the 128 x 128 dither pattern, used when options.dither is set (null:
  // the library's own). The pixels must stay valid while the encoder codes.
  WaveletEncoder(const PixelView& pixels, const EncoderOptions& options,
                 const float* pattern = nullptr);

  // The whole coded picture in memory.
  EncodedImage encode(EncodeReport* report = nullptr);

  // Writes the file at path with the metadata block (FF D1 ...), subband by subband.
  EncodeReport write_file(const std::string& path, std::span<const std::uint8_t> metadata_block);

  ContainerHeader header() const;
  int nlev() const { return nlev_; }
  PixelModel model() const { return pixels_.model; }
  const float* dither_pattern() const { return pattern_; }

 private:
  // Codes at the options' step or at the step the target asks for, handing each
  // subband to sink in order.
  void run(std::uint64_t metadata_bytes, const SubbandSink& sink, EncodeReport& report);
  // A fixed step: one plane at a time is converted, transformed and coded, so
  // that only one float plane exists at once.
  void run_plane_by_plane(const SubbandSink& sink, EncodeReport& report);
  // A target: every plane is transformed once and coded at the steps of a search.
  void run_search(std::uint64_t metadata_bytes, const SubbandSink& sink, EncodeReport& report);
  CodingParameters parameters(float step) const;
  // The PSNR of the picture decoded from planes (transformed) coded at step.
  double measure_psnr(const WaveletPlanes& planes, float step) const;

  PixelView pixels_;
  EncoderOptions options_;
  const float* pattern_;
  int nlev_ = 0;
};

}  // namespace Orvex
