// The decoding path's conversion: float planes into interleaved 8-bit pixels, in fixed-size chunks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "decoder/color/float_mapping.h"
#include "decoder/image/raster.h"

namespace Orvex {

// Pixels converted per chunk. Loops of a constant count vectorise even at -O2
// (whose cost model refuses loops that need a scalar remainder); the last
// chunk of a row is padded instead.
inline constexpr std::int32_t kChunkPixels = 64;

// Formula and mapping for one chunk of kChunkPixels pixels, band-sequential
// in, one 8-bit plane per output band out. Written as the plain per-pixel
// computation; the compiler turns it into vector code.
template <class P, int kIn, int kOut>
inline void convert_float_chunk(const float* const (&planes)[kIn],
                                std::uint8_t (&chunk)[kOut][kChunkPixels],
                                const FloatMapping& mapping, float full_scale) {
  for (std::int32_t k = 0; k < kChunkPixels; ++k) {
    float in[kIn];
    for (int b = 0; b < kIn; ++b) in[b] = planes[b][k];
    float out[kOut];
    P::compute(in, out, kOut, full_scale);
    for (int b = 0; b < kOut; ++b) chunk[b][k] = static_cast<std::uint8_t>(mapping.map(out[b]));
  }
}

// Interleaves n pixels of a chunk into memory of kOut samples per pixel;
// position p of a pixel receives band band_at[p].
template <int kOut>
inline void store_chunk(const std::uint8_t (&chunk)[kOut][kChunkPixels], std::int32_t n,
                        const std::int32_t (&band_at)[kOut], std::uint8_t* out) {
  if constexpr (kOut == 1) {
    std::memcpy(out, chunk[0], static_cast<std::size_t>(n));
  } else {
    const std::uint8_t* lane[kOut];
    for (int p = 0; p < kOut; ++p) lane[p] = chunk[band_at[p]];
    for (std::int32_t k = 0; k < n; ++k)
      for (int p = 0; p < kOut; ++p) out[k * kOut + p] = lane[p][k];
  }
}

// Converts width x height pixels of band-sequential float planes (band b of
// a row starts source_offsets[b] floats after the row) into BIP 8-bit memory
// of exactly kOut samples per pixel.
template <class P, int kIn, int kOut>
void convert_float_rows(const Raster<const float>& source, const Raster<std::uint8_t>& destination,
                        std::int32_t width, std::int32_t height,
                        const std::int32_t (&source_offsets)[kIn],
                        const std::int32_t (&band_at)[kOut], const FloatMapping& mapping,
                        float full_scale) {
  for (std::int32_t y = 0; y < height; ++y) {
    const float* row = source.row(y);
    std::uint8_t* out = destination.row(y);
    for (std::int32_t x = 0; x < width; x += kChunkPixels) {
      const std::int32_t n = std::min(kChunkPixels, width - x);
      const float* planes[kIn];
      float padded[kIn][kChunkPixels];
      for (int b = 0; b < kIn; ++b) {
        planes[b] = row + source_offsets[b] + x;
        if (n < kChunkPixels) {
          std::copy(planes[b], planes[b] + n, padded[b]);
          std::fill(padded[b] + n, padded[b] + kChunkPixels, 0.0f);
          planes[b] = padded[b];
        }
      }
      std::uint8_t chunk[kOut][kChunkPixels];
      convert_float_chunk<P, kIn, kOut>(planes, chunk, mapping, full_scale);
      store_chunk<kOut>(chunk, n, band_at, out + static_cast<std::ptrdiff_t>(x) * kOut);
    }
  }
}

}  // namespace Orvex
