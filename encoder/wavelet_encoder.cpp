#include "encoder/wavelet_encoder.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "decoder/foundation/io_exception.h"
#include "decoder/wavelet/dither_pattern.h"
#include "encoder/container_writer.h"
#include "encoder/distortion_model.h"
#include "encoder/encoder_error.h"
#include "encoder/forward_wavelet.h"
#include "encoder/subband_layout.h"

namespace Orvex {
namespace {

constexpr int kCoarsestSize = 64;
constexpr float kLargestStep = 1.0e6f;
// The step search stops when its bracket is this narrow (ratio of the ends).
constexpr double kSearchPrecision = 1.005;

}  // namespace

int default_levels(int width, int height) {
  int levels = 0;
  for (int w = width, h = height; std::max(w, h) > kCoarsestSize; ++levels) {
    w = (w + 1) / 2;
    h = (h + 1) / 2;
  }
  return std::min(levels, max_levels(width, height));
}

WaveletEncoder::WaveletEncoder(const PixelView& pixels, const EncoderOptions& options,
                               const float* pattern)
    : options_(options),
      model_(pixels.model),
      pattern_(options.dither ? (pattern ? pattern : DitherPattern::row(0)) : nullptr) {
  if (options.target_bpp > 0.0 && options.target_psnr > 0.0) {
    throw_encoder_error("ask for a target bitrate or a target PSNR, not both");
  }
  if (options.target_bpp < 0.0 || options.target_psnr < 0.0 || !std::isfinite(options.target_bpp) ||
      !std::isfinite(options.target_psnr)) {
    throw_encoder_error("targets must be positive numbers");
  }
  if (pixels.width < 1 || pixels.height < 1) throw_encoder_error("the picture has no pixels");
  const int limit = max_levels(pixels.width, pixels.height);
  const int nlev =
      options.levels < 0 ? default_levels(pixels.width, pixels.height) : options.levels;
  if (nlev > limit) {
    throw_encoder_error("a " + std::to_string(pixels.width) + " x " +
                        std::to_string(pixels.height) + " picture has at most " +
                        std::to_string(limit) + " levels");
  }
  planes_.width = pixels.width;
  planes_.height = pixels.height;
  planes_.nlev = nlev;
  planes_.planes = make_planes(pixels);
  for (SamplePlane& plane : planes_.planes) forward_transform(plane, nlev);
  minimum_step_ = minimum_base_step(planes_, parameters(1.0f));
}

ContainerHeader WaveletEncoder::header() const {
  ContainerHeader header;
  header.num_bands = static_cast<std::int32_t>(planes_.planes.size());
  header.nlev = planes_.nlev;
  header.width = planes_.width;
  header.height = planes_.height;
  return header;
}

CodingParameters WaveletEncoder::parameters(float step) const {
  CodingParameters p;
  p.base_step = step;
  p.big_block_size = options_.big_block_size;
  p.code_block_width = options_.code_block_width;
  p.code_block_height = options_.code_block_height;
  p.dither_pattern = pattern_;
  return p;
}

void WaveletEncoder::code(float step, const SubbandSink& sink, CodingErrors* errors) {
  code_wavelet_planes(planes_, parameters(step), errors, sink);
}

void WaveletEncoder::measure(float step, std::uint64_t metadata_bytes, double& psnr,
                             std::uint64_t& bytes) {
  CodingErrors errors;
  const int num_bands = static_cast<int>(planes_.planes.size());
  bytes = header_file_bytes(planes_.nlev) + metadata_bytes;
  code(
      step, [&](int, SubbandPart&& subband) { bytes += subband_file_bytes(subband, num_bands); },
      &errors);
  psnr = predicted_psnr(errors, planes_.width, planes_.height, planes_.nlev, model_);
}

float WaveletEncoder::choose_step(std::uint64_t metadata_bytes, EncodeReport& r) {
  r = EncodeReport{};
  r.nlev = planes_.nlev;
  double psnr = 0.0;
  std::uint64_t bytes = 0;
  const bool by_rate = options_.target_bpp > 0.0;
  const bool by_psnr = options_.target_psnr > 0.0;
  if (!by_rate && !by_psnr) {
    float step = options_.base_step;
    if (!(step > 0.0f) || !std::isfinite(step)) {
      throw_encoder_error("the quantisation step must be a positive number");
    }
    if (step < minimum_step_) {
      step = minimum_step_;
      r.step_raised = true;
    }
    r.base_step = step;  // the coding itself fills in the prediction and the size
    return step;
  }
  // Bisection on the logarithm of the step, keeping the best step that meets
  // the target: the finest for a rate, the coarsest for a PSNR.
  const double budget = options_.target_bpp * planes_.width * planes_.height / 8.0;
  auto meets = [&] {
    return by_rate ? static_cast<double>(bytes) <= budget : psnr >= options_.target_psnr;
  };
  double fine = minimum_step_;
  double coarse = kLargestStep;
  auto take = [&](float step) {
    r.base_step = step;
    r.predicted_psnr = psnr;
    r.file_bytes = bytes;
  };
  // The coarsest step meets a rate if any does; the finest meets a PSNR if any does.
  const float first = static_cast<float>(by_rate ? coarse : fine);
  measure(first, metadata_bytes, psnr, bytes);
  r.trials = 1;
  take(first);
  r.target_met = meets();
  if (!r.target_met) return first;
  while (coarse / fine > kSearchPrecision) {
    const float middle = static_cast<float>(std::sqrt(fine * coarse));
    measure(middle, metadata_bytes, psnr, bytes);
    ++r.trials;
    const bool ok = meets();
    if (ok) take(middle);
    if (ok == by_rate) {
      coarse = middle;  // a rate is met by coarser steps: try finer
    } else {
      fine = middle;
    }
  }
  return r.base_step;
}

EncodedImage WaveletEncoder::encode(EncodeReport* report) {
  EncodeReport local;
  const float step = choose_step(0, report ? *report : local);
  EncodedImage image;
  image.header = header();
  CodingErrors errors;
  code(
      step, [&](int, SubbandPart&& subband) { image.subbands.push_back(std::move(subband)); },
      &errors);
  if (report) {
    report->predicted_psnr =
        predicted_psnr(errors, planes_.width, planes_.height, planes_.nlev, model_);
    report->file_bytes = header_file_bytes(planes_.nlev);
    for (const SubbandPart& s : image.subbands) {
      report->file_bytes += subband_file_bytes(s, image.header.num_bands);
    }
  }
  return image;
}

EncodeReport WaveletEncoder::write_file(const std::string& path,
                                        std::span<const std::uint8_t> metadata_block) {
  EncodeReport report;
  const float step = choose_step(metadata_block.size(), report);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw IOException(path.c_str(), IOException::KIND_OPEN);
  ContainerWriter writer(out, header());
  CodingErrors errors;
  code(
      step, [&](int, SubbandPart&& subband) { writer.add_subband(subband); }, &errors);
  report.predicted_psnr =
      predicted_psnr(errors, planes_.width, planes_.height, planes_.nlev, model_);
  report.file_bytes = writer.finish(metadata_block).file_size;
  out.close();
  if (!out) throw IOException(path.c_str(), IOException::KIND_WRITE);
  return report;
}

}  // namespace Orvex
