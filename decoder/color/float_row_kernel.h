// The decoding path's conversion: float planes into interleaved 8-bit pixels, per instruction set.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "decoder/color/color_formula.h"
#include "decoder/color/float_mapping.h"
#include "decoder/foundation/kernel_dispatch.h"
#include "decoder/image/raster.h"

namespace Orvex {

// Pixels converted per chunk. Loops of a constant count vectorise even at -O2
// (whose cost model refuses loops that need a scalar remainder); the last
// chunk of a row is padded instead.
inline constexpr std::int32_t kChunkPixels = 64;

// One conversion of the decoding path, resolved once: band-sequential float
// planes (row y of band b starts y * source_row_bytes bytes after
// source_planes[b]; the planes may be separate blocks) into BIP 8-bit pixels
// of exactly the written bands, in their order or reversed.
struct FloatConversion {
  const float* source_planes[4];
  std::int32_t source_row_bytes;
  const Raster<std::uint8_t>& destination;
  std::int32_t width;
  std::int32_t height;
  FloatMapping mapping;
  float full_scale;
  bool reversed;  // blue-green-red memory for RGB output
};

// Row y of band b of the conversion's source.
inline const float* source_row(const FloatConversion& c, int band, std::int32_t y) {
  const auto* plane = reinterpret_cast<const unsigned char*>(c.source_planes[band]);
  return reinterpret_cast<const float*>(plane +
                                        static_cast<std::ptrdiff_t>(y) * c.source_row_bytes);
}

// Formula and mapping for one chunk of kChunkPixels pixels, band-sequential
// in. Written as the plain per-pixel computation; the compiler turns it into
// vector code. Grey output is one 8-bit plane; pixels of three or four
// samples come out as one 32-bit word each, ready to be stored, with the bands
// in their own order or (kReversed) in reverse order, as blue-green-red memory
// holds RGB.
template <class P, int kIn>
inline void convert_float_chunk(const float* const (&planes)[kIn],
                                std::uint8_t (&grey)[kChunkPixels], const FloatMapping& mapping,
                                float full_scale) {
  for (std::int32_t k = 0; k < kChunkPixels; ++k) {
    float in[kIn];
    ORVEX_UNROLL_BANDS
    for (int b = 0; b < kIn; ++b) in[b] = planes[b][k];
    float out[1];
    P::compute(in, out, 1, full_scale);
    grey[k] = static_cast<std::uint8_t>(mapping.map(out[0]));
  }
}

template <class P, int kIn, int kOut, bool kReversed>
inline void convert_float_chunk(const float* const (&planes)[kIn],
                                std::uint32_t (&words)[kChunkPixels], const FloatMapping& mapping,
                                float full_scale) {
  for (std::int32_t k = 0; k < kChunkPixels; ++k) {
    float in[kIn];
    ORVEX_UNROLL_BANDS
    for (int b = 0; b < kIn; ++b) in[b] = planes[b][k];
    float out[kOut];
    P::compute(in, out, kOut, full_scale);
    std::uint32_t word = 0;
    ORVEX_UNROLL_BANDS
    for (int b = 0; b < kOut; ++b) {
      const int position = kReversed ? kOut - 1 - b : b;
      word |= static_cast<std::uint32_t>(mapping.map(out[b])) << (8 * position);
    }
    words[k] = word;
  }
}

// Three-sample pixels go out two at a time as 8-byte stores, each pair
// overwriting the two spare bytes of the one before.
inline void store_pairs(const std::uint32_t (&words)[kChunkPixels], std::uint8_t* out) {
  for (std::int32_t k = 0; k < kChunkPixels; k += 2) {
    const std::uint64_t pair = std::uint64_t{words[k]} | (std::uint64_t{words[k + 1]} << 24);
    std::memcpy(out + 3 * k, &pair, sizeof pair);
  }
}

// Stores the first n pixel words of a chunk; pixels of the row follow for
// `rest` bytes. The spare bytes of three-sample pairs may fall there, as the
// next chunk overwrites them; otherwise they go to a local row, which is
// then copied out at its exact size.
template <int kOut>
inline void store_words(const std::uint32_t (&words)[kChunkPixels], std::int32_t n,
                        std::int32_t rest, std::uint8_t* out) {
  if constexpr (kOut == 4) {
    std::memcpy(out, words, static_cast<std::size_t>(n) * 4);
  } else {
    static_assert(kOut == 3);
    if (n == kChunkPixels && rest >= 2) {
      store_pairs(words, out);
    } else {
      unsigned char packed[3 * kChunkPixels + 8];
      store_pairs(words, packed);
      std::memcpy(out, packed, static_cast<std::size_t>(n) * 3);
    }
  }
}

// Converts the conversion's pixels into BIP 8-bit memory of exactly kOut
// samples per pixel, the bands in their order or reversed as kReversed says.
// The generic kernel: plain C++ for every operator and every processor.
template <class P, int kIn, int kOut, bool kReversed>
void convert_float_rows(const FloatConversion& c) {
  const std::int32_t width = c.width;
  for (std::int32_t y = 0; y < c.height; ++y) {
    std::uint8_t* out = c.destination.row(y);
    for (std::int32_t x = 0; x < width; x += kChunkPixels) {
      const std::int32_t n = std::min(kChunkPixels, width - x);
      const float* planes[kIn];
      float padded[kIn][kChunkPixels];
      for (int b = 0; b < kIn; ++b) {
        planes[b] = source_row(c, b, y) + x;
        if (n < kChunkPixels) {
          std::copy(planes[b], planes[b] + n, padded[b]);
          std::fill(padded[b] + n, padded[b] + kChunkPixels, 0.0f);
          planes[b] = padded[b];
        }
      }
      std::uint8_t* chunk_out = out + static_cast<std::ptrdiff_t>(x) * kOut;
      if constexpr (kOut == 1) {
        std::uint8_t grey[kChunkPixels];
        convert_float_chunk<P, kIn>(planes, grey, c.mapping, c.full_scale);
        std::memcpy(chunk_out, grey, static_cast<std::size_t>(n));
      } else {
        std::uint32_t words[kChunkPixels];
        convert_float_chunk<P, kIn, kOut, kReversed>(planes, words, c.mapping, c.full_scale);
        store_words<kOut>(words, n, (width - x - n) * kOut, chunk_out);
      }
    }
  }
}

using FloatConversionKernel = void (*)(const FloatConversion& conversion);

// The conversions that every decode ends with, for one instruction set. Each
// gives the same bytes as the operator's plain per-pixel loop.
struct FloatRowKernels {
  const char* name;
  FloatConversionKernel yiq_to_rgb;   // YIQtoRGBPixelTransformer: three planes to RGB or BGR
  FloatConversionKernel yiqk_to_rgb;  // YIQKtoRGBPixelTransformer: four planes to RGB or BGR
  FloatConversionKernel grey;         // PixelCopier: the first plane to grey bytes
};

// Every kernel set that this processor runs, the generic one first and the
// fastest last: for tests and benchmarks, which compare them.
const KernelTable<FloatRowKernels>& float_row_kernel_table();
inline std::vector<const FloatRowKernels*> runnable_float_row_kernels() {
  return float_row_kernel_table().runnable();
}
// The fastest kernels that this processor runs, or the generic ones while plain
// kernels are forced.
inline const FloatRowKernels& float_row_kernels() { return float_row_kernel_table().chosen(); }

}  // namespace Orvex
