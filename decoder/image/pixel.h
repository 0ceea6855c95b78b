// One pixel's samples with their layout and dynamic range.
#pragma once

#include <cstdint>

#include "decoder/image/dynamic_range.h"
#include "decoder/image/image_buffer_info.h"
#include "decoder/image/sample_block.h"

namespace Orvex {

// The image's background value and the image buffer's fill value. A pixel
// built from samples is always BIP with the identity band map and
// samples_per_pixel equal to its band count.
class Pixel {
 public:
  // Default layout, no samples, window and level unset.
  Pixel();
  // Layout copied from info; samples present and all zero.
  explicit Pixel(const ImageBufferInfo& info);
  // Picks the bands out of a pixel stored in layout's order: sample b becomes
  // samples[layout.band_map()[b]], converted to the layout's sample type
  // (8-bit, 16-bit or float; integer targets saturate). With null samples the
  // pixel has none. samples must hold every element that the band map names.
  // Throws Exception "Illegal sample type" when the layout's type is none of
  // those three and its sample size differs from the array's.
  Pixel(const std::uint8_t* samples, const ImageBufferInfo& layout, float window, float level);
  Pixel(const std::uint16_t* samples, const ImageBufferInfo& layout, float window, float level);
  Pixel(const float* samples, const ImageBufferInfo& layout, float window, float level);
  Pixel(const Pixel&) = default;
  Pixel& operator=(const Pixel&) = default;
  virtual ~Pixel();

  const ImageBufferInfo& info() const { return info_; }
  bool has_samples() const { return !samples_.empty(); }
  // The raw sample bytes, or null when the pixel has none.
  const void* samples() const { return samples_.empty() ? nullptr : samples_.data(); }
  void* samples() { return samples_.empty() ? nullptr : samples_.data(); }
  // The number of bytes samples() holds: samples per pixel times the sample
  // size, but never fewer than one sample per band.
  std::size_t sample_bytes() const { return samples_.size(); }
  // Sample b read as T (the caller picks the T of the layout's sample type).
  template <typename T>
  T sample(std::int32_t band) const {
    return samples_.get<T>(static_cast<std::size_t>(band));
  }

  // Replaces the samples by a copy of sample_bytes() bytes from raw, or by
  // zeros when raw is null.
  void set_samples(const void* raw);

  float dynamic_range_window() const { return window_; }
  float dynamic_range_level() const { return level_; }
  void set_dynamic_range_window(float window) { window_ = window; }
  void set_dynamic_range_level(float level) { level_ = level; }

 private:
  template <typename T>
  void pick_bands(const T* samples, const ImageBufferInfo& layout);
  static std::size_t block_size(const ImageBufferInfo& info);

  ImageBufferInfo info_;
  SampleBlock samples_;
  float window_ = kUnsetDynamicRangeWindow;
  float level_ = kUnsetDynamicRangeLevel;
};

}  // namespace Orvex
