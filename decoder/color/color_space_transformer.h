// The transformer that the factories build: the plain loop, with a fast path for decoding.
#pragma once

#include <bit>
#include <cstdint>
#include <type_traits>

#include "decoder/color/basic_raster_transformer.h"
#include "decoder/color/float_row_kernel.h"
#include "decoder/color/pixel_transformers.h"

namespace Orvex {

// Decoding hands band-sequential float planes to interleaved 8-bit memory.
// For those layouts (one, three or four bands, the destination holding
// exactly the written bands, in their order or reversed) the conversion runs
// row by row in vectorised chunks with the layout resolved once per
// conversion; every other layout and every colour-table conversion takes the
// plain loop. The three conversions that decoding uses run through the
// kernels of the processor's instruction set (FloatRowKernels).
template <class P>
class ColorSpaceTransformer : public BasicRasterTransformer<P> {
  using Base = BasicRasterTransformer<P>;
  using Dst = typename Base::Dst;
  using Src = typename Base::Src;
  using Range = typename Base::Range;

 public:
  ColorSpaceTransformer() = default;
  // With the given kernels instead of the processor's fastest (tests compare them).
  explicit ColorSpaceTransformer(const FloatRowKernels& kernels) : kernels_(&kernels) {}

 protected:
  void convert(const Range& range) override {
    if constexpr (std::is_same_v<Src, float> && std::is_same_v<Dst, std::uint8_t>) {
      if (convert_fast(range)) return;
    }
    Base::convert(range);
  }

 private:
  // Runs the fast path when the layouts allow it; false leaves it to the plain loop.
  bool convert_fast(const Range& range) {
    if (this->uses_source_table() || this->uses_destination_table()) return false;
    if (this->source().pixel_step() != 1) return false;
    switch (this->output_bands()) {
      case 1:
        return run<1>(range);
      case 3:
        return run<3>(range);
      case 4:
        return run<4>(range);
      default:
        return false;
    }
  }

  template <int kOut>
  bool run(const Range& range) {
    constexpr int kIn = P::kInputBands > 0 ? P::kInputBands : kOut;
    // Pixels are stored as 32-bit words, whose byte order must be the memory's.
    constexpr bool kWordsFit = kOut == 1 || std::endian::native == std::endian::little;
    if constexpr ((P::kOutputBands > 0 && P::kOutputBands != kOut) || !kWordsFit) {
      return false;
    } else {
      const Raster<std::uint8_t>& destination = this->destination();
      const ImageBufferInfo& layout = destination.info();
      if (layout.organization() != BIP || layout.samples_per_pixel() != kOut) return false;
      // The bands in their own order (RGB) or reversed (blue-green-red).
      bool in_order = true;
      bool reversed = true;
      for (int b = 0; b < kOut; ++b) {
        in_order = in_order && destination.band_offset(b) == b;
        reversed = reversed && destination.band_offset(b) == kOut - 1 - b;
      }
      if (!in_order && !reversed) return false;
      FloatConversion conversion{{},
                                 this->source().row_bytes(),
                                 destination,
                                 this->width(),
                                 this->height(),
                                 range.float_mapping(),
                                 range.full_scale,
                                 !in_order};
      for (int b = 0; b < kIn; ++b) conversion.source_planes[b] = this->source_band_row(b, 0);
      // The decoding conversions never instantiate the generic loop here: its
      // one instance is the library's, built with the library's flags.
      constexpr FloatConversionKernel FloatRowKernels::*kKernel = decoding_kernel<kOut>();
      if constexpr (kKernel != nullptr) {
        (kernels().*kKernel)(conversion);
      } else if (conversion.reversed) {
        convert_float_rows<P, kIn, kOut, true>(conversion);
      } else {
        convert_float_rows<P, kIn, kOut, false>(conversion);
      }
      return true;
    }
  }

  // The kernel of FloatRowKernels for the conversions of the decoding path, or null.
  template <int kOut>
  static constexpr FloatConversionKernel FloatRowKernels::*decoding_kernel() {
    if constexpr (std::is_same_v<P, YIQtoRGBPixelTransformer<std::uint8_t, float>>)
      return &FloatRowKernels::yiq_to_rgb;
    else if constexpr (std::is_same_v<P, YIQKtoRGBPixelTransformer<std::uint8_t, float>>)
      return &FloatRowKernels::yiqk_to_rgb;
    else if constexpr (std::is_same_v<P, PixelCopier<std::uint8_t, float>> && kOut == 1)
      return &FloatRowKernels::grey;
    else
      return nullptr;
  }

  const FloatRowKernels& kernels() const { return kernels_ ? *kernels_ : float_row_kernels(); }

  const FloatRowKernels* kernels_ = nullptr;  // null: the processor's fastest
};

}  // namespace Orvex
