// Quantisation indices back to wavelet coefficients: the dead-zone reconstruction rule and the
// subtractive dither of band 0.
#ifndef ORVEX_DECODER_WAVELET_DEQUANTISATION_H
#define ORVEX_DECODER_WAVELET_DEQUANTISATION_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "decoder/foundation/kernel_dispatch.h"
#include "decoder/wavelet/array2d.h"

namespace Orvex {

// A subband's window into the 128 x 128 dither pattern (the low 8 bits of its record's bytes).
struct DitherOffsets {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// A non-zero index q comes back as sign(q) (|q| + 0.06) step; zero stays zero. Indices from
// -45 to 45 are looked up, the others computed, each rounded to a float.
class ReconstructionTable {
 public:
  static constexpr std::int32_t kTableRange = 45;
  // 0.44 as the single-precision value 0.4399999976158142.
  static constexpr float kOffset = 0.44f;

  explicit ReconstructionTable(float step);
  float operator()(std::int32_t q) const {
    if (q >= -kTableRange && q <= kTableRange)
      return table_[static_cast<std::size_t>(q + kTableRange)];
    return compute(q, step_, half_);
  }

  // The rule itself, for any q, with half = half_step(step).
  static float compute(std::int32_t q, float step, float half);
  static float half_step(float step) { return static_cast<float>(double{step} * 0.5); }

 private:
  float step_;
  float half_;
  std::array<float, 2 * kTableRange + 1> table_{};
};

// Dequantises width x height indices (row after row) into dest, whose rows are dest_stride
// floats apart, and subtracts the dither pattern when offsets are given. (x0, y0) is the
// window's top-left sample in subband coordinates. A step of 0 gives zeros and no dither.
void dequantise_into(std::span<const std::int32_t> indices, std::int32_t width, std::int32_t height,
                     float step, const std::optional<DitherOffsets>& dither, std::int32_t x0,
                     std::int32_t y0, float* dest, std::ptrdiff_t dest_stride);

// The same, index by index through a ReconstructionTable: the plain form that the fast one
// must equal bit for bit.
void dequantise_into_plain(std::span<const std::int32_t> indices, std::int32_t width,
                           std::int32_t height, float step,
                           const std::optional<DitherOffsets>& dither, std::int32_t x0,
                           std::int32_t y0, float* dest, std::ptrdiff_t dest_stride);

// The kernels behind dequantise_into and subtract_dither, in a plain form and one per instruction
// set; each gives bit for bit what the plain one gives.
struct DequantisationKernels {
  const char* name;
  // dequantise_into for a finite, non-zero step and width x height indices at q.
  void (*dequantise)(const std::int32_t* q, std::int32_t width, std::int32_t height, float step,
                     const std::optional<DitherOffsets>& dither, std::int32_t x0, std::int32_t y0,
                     float* dest, std::ptrdiff_t dest_stride);
  // Adds delta x pattern to the window, for a finite delta (the dither of subtract_dither).
  void (*add_pattern)(float* dest, std::ptrdiff_t dest_stride, std::int32_t width,
                      std::int32_t height, float delta, const DitherOffsets& dither,
                      std::int32_t x0, std::int32_t y0);
};

// The plain kernels first, then those this processor runs, fastest last.
const KernelTable<DequantisationKernels>& dequantisation_kernel_table();
inline std::vector<const DequantisationKernels*> runnable_dequantisation_kernels() {
  return dequantisation_kernel_table().runnable();
}
// The fastest of them, or the plain ones while plain kernels are forced.
inline const DequantisationKernels& dequantisation_kernels() {
  return dequantisation_kernel_table().chosen();
}

// The dither of dequantise_into on coefficients already in place: adds -step x pattern to the
// width x height samples at dest (rows dest_stride floats apart), whose top-left sample lies at
// (x0, y0) of the subband, each rounded as dequantise_into_plain rounds it.
void subtract_dither(float* dest, std::ptrdiff_t dest_stride, std::int32_t width,
                     std::int32_t height, float step, const DitherOffsets& dither, std::int32_t x0,
                     std::int32_t y0);

// The same for a one-band index window, returned as a new one-band float window.
Array2DFloat dequantise_window(const Array2D<int>& indices, float step,
                               const std::optional<DitherOffsets>& dither, std::int32_t x0,
                               std::int32_t y0);

// Adds sign x step x pattern to every sample of a one-band plane whose top-left sample lies at
// (x0, y0) of the subband; the pattern position depends only on those coordinates and the
// offsets, so any split into windows gets the same values. Nothing happens without offsets or
// with sign 0; a plane of other than one band raises Exception 0x01000013.
void dth(Array2D<float>& plane, float step, const std::optional<DitherOffsets>& offsets, int sign,
         std::int32_t x0, std::int32_t y0);

}  // namespace Orvex

#endif
