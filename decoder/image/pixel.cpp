// One pixel's samples with their layout and dynamic range.
#include "decoder/image/pixel.h"

#include <algorithm>
#include <cstring>

#include "decoder/foundation/exception.h"
#include "decoder/image/saturate_sample.h"

namespace Orvex {
namespace {

// BIP, identity band map, samples_per_pixel = nbands: the layout of a pixel
// built from samples.
ImageBufferInfo pixel_layout(const ImageBufferInfo& layout) {
  ImageBufferInfo info = layout;
  info.set_organization(BIP);
  info.set_samples_per_pixel(info.nbands());
  info.set_band_map(static_cast<const std::int32_t*>(nullptr));
  return info;
}

std::size_t sample_span(const ImageBufferInfo& info) {
  return static_cast<std::size_t>(std::max(info.samples_per_pixel(), 0)) *
         static_cast<std::size_t>(info.bytes_per_sample());
}

}  // namespace

Pixel::Pixel() = default;

Pixel::Pixel(const ImageBufferInfo& info) : info_(info), samples_(block_size(info)) {}

Pixel::Pixel(const std::uint8_t* samples, const ImageBufferInfo& layout, float window, float level)
    : info_(pixel_layout(layout)), window_(window), level_(level) {
  if (samples) pick_bands(samples, layout);
}

Pixel::Pixel(const std::uint16_t* samples, const ImageBufferInfo& layout, float window, float level)
    : info_(pixel_layout(layout)), window_(window), level_(level) {
  if (samples) pick_bands(samples, layout);
}

Pixel::Pixel(const float* samples, const ImageBufferInfo& layout, float window, float level)
    : info_(pixel_layout(layout)), window_(window), level_(level) {
  if (samples) pick_bands(samples, layout);
}

Pixel::~Pixel() = default;

// At least one sample per band, so that every band can be read whatever the
// samples per pixel say.
std::size_t Pixel::block_size(const ImageBufferInfo& info) {
  const std::int32_t samples = std::max({info.samples_per_pixel(), info.nbands(), 0});
  return static_cast<std::size_t>(samples) * static_cast<std::size_t>(info.bytes_per_sample());
}

template <typename T>
void Pixel::pick_bands(const T* samples, const ImageBufferInfo& layout) {
  SampleBlock block(block_size(info_));
  const auto band_map = layout.band_map();
  for (std::int32_t b = 0; b < info_.nbands(); ++b) {
    const T value = samples[band_map[b]];
    switch (info_.sample_type()) {
      case SAMPLE_UCHAR:
        block.put(b, saturate_sample<std::uint8_t>(value));
        break;
      case SAMPLE_USHORT:
        block.put(b, saturate_sample<std::uint16_t>(value));
        break;
      case SAMPLE_FLOAT:
        block.put(b, static_cast<float>(value));
        break;
      default:
        // Other sizes carry the caller's bytes unchanged when they fit.
        if (info_.bytes_per_sample() != static_cast<std::int32_t>(sizeof(T)))
          throw Exception("Illegal sample type");
        block.put(b, value);
    }
  }
  samples_ = std::move(block);
}

void Pixel::set_samples(const void* raw) {
  SampleBlock block(block_size(info_));
  if (raw) std::memcpy(block.data(), raw, std::min(sample_span(info_), block.size()));
  samples_ = std::move(block);
}

}  // namespace Orvex
