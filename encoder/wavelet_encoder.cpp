#include "encoder/wavelet_encoder.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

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
constexpr double kLargestStep = 1.0e6;
// The search stops when its bracket is this narrow (ratio of its steps), when a
// rate is met within 0.3 % or a PSNR within 0.01 dB, or after this many codings.
constexpr double kStepPrecision = 1.005;
constexpr double kRateTolerance = 0.003;
constexpr double kPsnrTolerance = 0.01;
constexpr int kMaxTrials = 24;
// Searches of a PSNR target whose result is measured on the decoded picture.
constexpr int kMeasuredRounds = 4;

std::uint64_t parts_bytes(const std::vector<SubbandPart>& parts, int num_bands) {
  std::uint64_t bytes = 0;
  for (const SubbandPart& part : parts) bytes += subband_file_bytes(part, num_bands);
  return bytes;
}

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
    : pixels_(pixels),
      options_(options),
      pattern_(options.dither ? (pattern ? pattern : DitherPattern::row(0)) : nullptr) {
  if (!pixels.data || pixels.width < 1 || pixels.height < 1) {
    throw_encoder_error("the picture has no pixels");
  }
  if (options.target_bpp > 0.0 && options.target_psnr > 0.0) {
    throw_encoder_error("ask for a target bitrate or a target PSNR, not both");
  }
  if (!(options.target_bpp >= 0.0) || !(options.target_psnr >= 0.0) ||
      !std::isfinite(options.target_bpp) || !std::isfinite(options.target_psnr)) {
    throw_encoder_error("targets must be positive numbers");
  }
  if (!(options.base_step > 0.0f) || !std::isfinite(options.base_step)) {
    throw_encoder_error("the quantisation step must be a positive number");
  }
  if (options.big_block_size < 1) throw_encoder_error("the big-block size must be at least 1");
  if (options.code_block_width < 1 || options.code_block_height < 1) {
    throw_encoder_error("the code-block size must be at least 1 x 1");
  }
  const int limit = max_levels(pixels.width, pixels.height);
  nlev_ = options.levels < 0 ? default_levels(pixels.width, pixels.height) : options.levels;
  if (nlev_ > limit) {
    throw_encoder_error("a " + std::to_string(pixels.width) + " x " +
                        std::to_string(pixels.height) + " picture has at most " +
                        std::to_string(limit) + " levels");
  }
}

ContainerHeader WaveletEncoder::header() const {
  ContainerHeader header;
  header.num_bands = samples_per_pixel(pixels_.model);
  header.nlev = nlev_;
  header.width = pixels_.width;
  header.height = pixels_.height;
  return header;
}

double WaveletEncoder::measure_psnr(const WaveletPlanes& planes, float step) const {
  WaveletPlanes back = planes;
  code_wavelet_planes(
      planes, parameters(step), nullptr, [](int, SubbandPart&&) {}, &back);
  for (SamplePlane& plane : back.planes) inverse_transform(plane, nlev_);
  const std::vector<std::uint8_t> decoded = planes_to_pixels(back.planes, pixels_.model);
  const std::size_t row_bytes =
      static_cast<std::size_t>(pixels_.width) * samples_per_pixel(pixels_.model);
  const std::size_t stride = pixels_.row_stride ? pixels_.row_stride : row_bytes;
  double sum = 0.0;
  for (int y = 0; y < pixels_.height; ++y) {
    const std::uint8_t* original = pixels_.data + stride * static_cast<std::size_t>(y);
    const std::uint8_t* got = decoded.data() + row_bytes * static_cast<std::size_t>(y);
    for (std::size_t i = 0; i < row_bytes; ++i) {
      const double d = static_cast<double>(original[i]) - got[i];
      sum += d * d;
    }
  }
  if (sum == 0.0) return std::numeric_limits<double>::infinity();
  return 10.0 * std::log10(255.0 * 255.0 * static_cast<double>(row_bytes) * pixels_.height / sum);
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

void WaveletEncoder::run(std::uint64_t metadata_bytes, const SubbandSink& sink,
                         EncodeReport& report) {
  report = EncodeReport{};
  report.nlev = nlev_;
  if (options_.target_bpp > 0.0 || options_.target_psnr > 0.0) {
    run_search(metadata_bytes, sink, report);
  } else {
    run_plane_by_plane(sink, report);
  }
}

void WaveletEncoder::run_plane_by_plane(const SubbandSink& sink, EncodeReport& report) {
  const int num_bands = samples_per_pixel(pixels_.model);
  const int num_subbands = 3 * nlev_ + 1;
  std::vector<SubbandPart> merged(static_cast<std::size_t>(num_subbands));
  CodingErrors all;
  for (int b = 0; b < num_bands; ++b) {
    WaveletPlanes plane{pixels_.width, pixels_.height, nlev_, {}};
    plane.planes.push_back(make_plane(pixels_, b));
    forward_transform(plane.planes[0], nlev_);
    // Each band record carries its own step: a band that the asked step would
    // overflow gets the finest step it can hold.
    CodingParameters p = parameters(options_.base_step);
    const float minimum = minimum_base_step(plane, p);
    if (p.base_step < minimum) {
      p.base_step = minimum;
      report.step_raised = true;
    }
    report.base_step = std::max(report.base_step, p.base_step);
    p.first_band = b;
    p.all_bands = false;
    CodingErrors errors;
    code_wavelet_planes(plane, p, &errors, [&](int index, SubbandPart&& part) {
      append_bands(merged[index], std::move(part));
    });
    all.squared_error.push_back(errors.squared_error[0]);
    all.samples = errors.samples;
  }
  report.trials = 1;
  report.predicted_psnr = predicted_psnr(all, pixels_.width, pixels_.height, nlev_, pixels_.model);
  report.file_bytes = header_file_bytes(nlev_);
  const CodingParameters p = parameters(report.base_step);
  for (int s = 0; s < num_subbands; ++s) {
    keep_one_band_per_block(merged[s], p);
    report.file_bytes += subband_file_bytes(merged[s], num_bands);
    sink(s, std::move(merged[s]));
  }
}

void WaveletEncoder::run_search(std::uint64_t metadata_bytes, const SubbandSink& sink,
                                EncodeReport& report) {
  WaveletPlanes planes{pixels_.width, pixels_.height, nlev_, make_planes(pixels_)};
  for (SamplePlane& plane : planes.planes) forward_transform(plane, nlev_);
  const int num_bands = static_cast<int>(planes.planes.size());
  const bool by_rate = options_.target_bpp > 0.0;
  const double budget = options_.target_bpp * pixels_.width * pixels_.height / 8.0;

  // g falls as the step grows: log(size / budget) for a rate, PSNR - target for a
  // PSNR. A rate is met where g <= 0, a PSNR where g >= 0.
  struct Trial {
    double x = 0.0;  // log of the step
    double g = 0.0;
    double psnr = 0.0;
    std::uint64_t bytes = 0;
  };
  std::vector<SubbandPart> best_parts;
  std::vector<SubbandPart> parts;
  Trial best;
  bool have_best = false;
  // The PSNR that the prediction must reach: the target, raised by what the
  // prediction was found to read too high.
  double goal = options_.target_psnr;
  auto evaluate = [&](double x) {
    Trial t;
    t.x = x;
    CodingErrors errors;
    parts.clear();
    code_wavelet_planes(planes, parameters(static_cast<float>(std::exp(x))), &errors,
                        [&](int, SubbandPart&& part) { parts.push_back(std::move(part)); });
    ++report.trials;
    t.psnr = predicted_psnr(errors, pixels_.width, pixels_.height, nlev_, pixels_.model);
    t.bytes = header_file_bytes(nlev_) + metadata_bytes + parts_bytes(parts, num_bands);
    t.g = by_rate ? std::log(static_cast<double>(t.bytes) / budget) : t.psnr - goal;
    const bool meets = by_rate ? t.g <= 0.0 : t.g >= 0.0;
    // The best is the finest step that meets a rate, the coarsest that meets a PSNR.
    const bool better = !have_best || (by_rate ? t.x < best.x : t.x > best.x);
    if (meets && better) {
      best = t;
      best_parts = std::move(parts);
      have_best = true;
    }
    return t;
  };
  const double x_min = std::log(static_cast<double>(minimum_base_step(planes, parameters(1.0f))));
  const double x_max = std::log(kLargestStep);
  const double widen = std::log(4.0);

  auto search = [&](double from) {
    // Bracket the root from the asked step outwards: a has g > 0, b has g <= 0.
    Trial a = evaluate(from);
    Trial b = a;
    if (a.g > 0.0) {
      while (b.g > 0.0 && b.x < x_max) b = evaluate(std::min(b.x + widen, x_max));
    } else {
      while (a.g <= 0.0 && a.x > x_min) a = evaluate(std::max(a.x - widen, x_min));
    }
    if (a.g > 0.0 && b.g <= 0.0) {
      // Illinois false position on the log of the step.
      int kept_side = 0;
      while (b.x - a.x > std::log(kStepPrecision) && report.trials < kMaxTrials) {
        if (have_best && (by_rate ? -best.g < kRateTolerance : best.g < kPsnrTolerance)) break;
        double x = (a.x * b.g - b.x * a.g) / (b.g - a.g);
        const double margin = 0.02 * (b.x - a.x);
        x = std::clamp(x, a.x + margin, b.x - margin);
        const double ga = a.g, gb = b.g;
        const Trial t = evaluate(x);
        if (t.g > 0.0) {
          a = t;
          if (kept_side == 1) b.g = gb / 2;
          kept_side = 1;
        } else {
          b = t;
          if (kept_side == -1) a.g = ga / 2;
          kept_side = -1;
        }
      }
    }
  };
  search(std::clamp(std::log(static_cast<double>(options_.base_step)), x_min, x_max));
  if (!by_rate && have_best) {
    // The prediction sums the coefficients' errors as if they were independent;
    // a dead zone's errors are not. The picture is therefore reconstructed at
    // the step found and its PSNR measured; while that falls short, the search
    // runs again for a prediction higher by the shortfall. The report gives the
    // measured PSNR.
    report.psnr_measured = true;
    Trial last = best;
    std::vector<SubbandPart> last_parts;
    for (int round = 0; round < kMeasuredRounds; ++round) {
      best.psnr = measure_psnr(planes, static_cast<float>(std::exp(best.x)));
      ++report.trials;
      if (best.psnr >= options_.target_psnr) break;
      // Kept in case no later round reaches the target either: the finest one.
      if (round == 0 || best.x < last.x) {
        last = best;
        last_parts = std::move(best_parts);
      }
      goal += options_.target_psnr - best.psnr + kPsnrTolerance / 2;
      have_best = false;
      if (round + 1 < kMeasuredRounds) search(last.x);
      if (!have_best) {
        best = last;
        best_parts = std::move(last_parts);
        have_best = true;
        break;
      }
    }
    if (best.psnr < options_.target_psnr) report.target_met = false;
  }
  if (!have_best) {
    // Nothing meets the target: the end of the range that comes closest.
    report.target_met = false;
    best = evaluate(by_rate ? x_max : x_min);
    best_parts = std::move(parts);
  }
  report.base_step = static_cast<float>(std::exp(best.x));
  report.predicted_psnr = best.psnr;
  report.file_bytes = best.bytes;
  for (std::size_t s = 0; s < best_parts.size(); ++s) {
    sink(static_cast<int>(s), std::move(best_parts[s]));
  }
}

EncodedImage WaveletEncoder::encode(EncodeReport* report) {
  EncodeReport local;
  EncodedImage image;
  image.header = header();
  run(
      0, [&](int, SubbandPart&& subband) { image.subbands.push_back(std::move(subband)); },
      report ? *report : local);
  return image;
}

EncodeReport WaveletEncoder::write_file(const std::string& path,
                                        std::span<const std::uint8_t> metadata_block) {
  EncodeReport report;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw IOException(path.c_str(), IOException::KIND_OPEN);
  ContainerWriter writer(out, header());
  run(
      metadata_block.size(), [&](int, SubbandPart&& subband) { writer.add_subband(subband); },
      report);
  report.file_bytes = writer.finish(metadata_block).file_size;
  out.close();
  if (!out) throw IOException(path.c_str(), IOException::KIND_WRITE);
  return report;
}

}  // namespace Orvex
