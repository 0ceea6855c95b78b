// The plain conversion loop: pixel by pixel through the rasters' layouts.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "decoder/color/raster_transformer.h"

namespace Orvex {

// Converts every pixel on its own: reads the operator's input bands through
// the source band map (or the source colour table), applies the formula and
// the range mapping, and writes through the destination band map (or the
// index of the nearest destination table entry). It serves every layout and
// is the reference that the faster ColorSpaceTransformer is tested against.
template <class P>
class BasicRasterTransformer
    : public RasterTransformer<typename P::Destination, typename P::Source> {
 public:
  using Dst = typename P::Destination;
  using Src = typename P::Source;
  using Base = RasterTransformer<Dst, Src>;
  using Range = typename Base::Range;
  using Value = typename P::Value;

  BasicRasterTransformer() : Base(operator_) {}

  const P& pixel_operator() const { return operator_; }

 protected:
  void convert(const Range& range) override;

  // Bands the formula reads and writes; the copier takes the destination's.
  std::int32_t output_bands() const {
    return P::kOutputBands > 0 ? P::kOutputBands : this->operator_destination_layout().nbands();
  }
  std::int32_t input_bands() const { return P::kInputBands > 0 ? P::kInputBands : output_bands(); }

 private:
  P operator_;
};

// The mapping of one value: for float sources into bytes the float mapping,
// resolved once, as the fast path uses it; otherwise the range's own.
template <typename Dst, typename Src, typename Range>
auto mapper_of(const Range& range) {
  if constexpr (std::is_floating_point_v<Src> && !std::is_floating_point_v<Dst>) {
    return [mapping = range.float_mapping()](typename Range::Value v) {
      return static_cast<Dst>(mapping.map(v));
    };
  } else {
    return [&range](typename Range::Value v) { return range.map(v); };
  }
}

template <class P>
void BasicRasterTransformer<P>::convert(const Range& range) {
  const Raster<const Src>& source = this->source();
  const Raster<Dst>& destination = this->destination();
  const std::int32_t inputs = input_bands();
  const std::int32_t outputs = output_bands();
  const bool source_table = this->uses_source_table();
  const bool destination_table = this->uses_destination_table();

  // The destination's band offsets as the formula sees them: a table's
  // entries are identity-ordered pixels, a raster has its band map.
  std::vector<std::int32_t> destination_offsets(outputs);
  for (std::int32_t b = 0; b < outputs; ++b)
    destination_offsets[b] = destination_table ? b : destination.band_offset(b);

  const auto map = mapper_of<Dst, Src>(range);

  std::vector<Value> in(inputs);
  std::vector<Value> out(outputs);
  // A destination table may have more bands than the formula writes; the
  // search reads all of them.
  std::vector<Dst> mapped(
      std::max(outputs, destination_table ? this->destination_table().info().nbands() : 0));
  // Row starts of the bands read: the index band alone for a source table.
  std::vector<const Src*> band_rows(source_table ? 1 : inputs);
  const std::ptrdiff_t source_step = source.pixel_step();
  const std::int32_t destination_step = destination.pixel_step();

  for (std::int32_t y = 0; y < this->height(); ++y) {
    for (std::size_t b = 0; b < band_rows.size(); ++b)
      band_rows[b] = this->source_band_row(static_cast<std::int32_t>(b), y);
    Dst* d = destination.row(y);
    for (std::int32_t x = 0; x < this->width(); ++x, d += destination_step) {
      const std::ptrdiff_t at = x * source_step;
      if (source_table) {
        const Src* entry = static_cast<const Src*>(
            this->source_table().entry(static_cast<std::uint32_t>(band_rows[0][at])));
        for (std::int32_t b = 0; b < inputs; ++b) in[b] = static_cast<Value>(entry[b]);
      } else {
        for (std::int32_t b = 0; b < inputs; ++b) in[b] = static_cast<Value>(band_rows[b][at]);
      }

      P::compute(in.data(), out.data(), outputs, range.full_scale);

      for (std::int32_t b = 0; b < outputs; ++b) mapped[b] = map(out[b]);
      if (destination_table) {
        d[destination.band_offset(0)] =
            static_cast<Dst>(this->destination_table().nearest(mapped.data()));
      } else {
        for (std::int32_t b = 0; b < outputs; ++b) d[destination_offsets[b]] = mapped[b];
      }
    }
  }
}

}  // namespace Orvex
