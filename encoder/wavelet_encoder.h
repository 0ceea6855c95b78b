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
  int big_block_size = 512;
  int code_block_width = 64;
  int code_block_height = 64;
  float base_step = 2.0f;  // quality: the stored quantisation step
  bool dither = true;
  double target_bpp = 0.0;   // > 0: the finest step whose file stays within this rate
  double target_psnr = 0.0;  // > 0: the coarsest step predicted to reach this PSNR (dB)
};

struct EncodeReport {
  int nlev = 0;
  float base_step = 0.0f;
  bool step_raised = false;  // the asked step was finer than the coded range allows
  int trials = 0;            // codings that the step search ran
  bool target_met = true;    // false: no step reaches the rate or PSNR asked for
  double predicted_psnr = 0.0;
  std::uint64_t file_bytes = 0;
};

// Levels chosen when none are asked for.
int default_levels(int width, int height);

class WaveletEncoder {
 public:
  // Converts and transforms the pixels at once; the pixels are not needed
  // afterwards. pattern: the 128 x 128 dither pattern, used when options.dither
  // is set (null: the library's own pattern).
  WaveletEncoder(const PixelView& pixels, const EncoderOptions& options,
                 const float* pattern = nullptr);

  // The step of the options, or the one that meets the rate or PSNR target;
  // fills the report's step, trials, prediction and file size for metadata of
  // the given size.
  float choose_step(std::uint64_t metadata_bytes, EncodeReport& report);

  // Codes the picture at step, handing each subband to the sink.
  void code(float step, const SubbandSink& sink, CodingErrors* errors = nullptr);

  // The whole coded picture in memory at the chosen step.
  EncodedImage encode(EncodeReport* report = nullptr);

  // Writes the file at path with the metadata block (FF D1 ...), subband by subband.
  EncodeReport write_file(const std::string& path, std::span<const std::uint8_t> metadata_block);

  ContainerHeader header() const;
  int nlev() const { return planes_.nlev; }
  PixelModel model() const { return model_; }
  const float* dither_pattern() const { return pattern_; }

 private:
  CodingParameters parameters(float step) const;
  // One trial of the step search: predicted PSNR and file size.
  void measure(float step, std::uint64_t metadata_bytes, double& psnr, std::uint64_t& bytes);

  EncoderOptions options_;
  PixelModel model_;
  const float* pattern_;
  WaveletPlanes planes_;
  float minimum_step_ = 0.0f;
};

}  // namespace Orvex
