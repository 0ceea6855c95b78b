// The transformer state shared by every pixel operator of one pair of sample types.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "decoder/color/dynamic_range_settings.h"
#include "decoder/color/image_transformer.h"
#include "decoder/color/pixel_operator.h"
#include "decoder/image/clut.h"
#include "decoder/image/raster.h"

namespace Orvex {

// Holds the bound rasters, the colour tables, the window and level settings
// and the pixel operator, prepares the operator whenever both layouts are
// known, and runs the checks of transform(). The derived class does the
// conversion itself, so that its loop knows the operator's formula statically.
template <typename Dst, typename Src>
class RasterTransformer : public ImageTransformer {
 public:
  using Range = SampleRange<Dst, Src>;

  ~RasterTransformer() override;

  void set_source(const void* samples, const _dimension<std::int32_t>& size, std::int32_t row_bytes,
                  const ImageBufferInfo& info) override;
  void set_destination(void* samples, const _dimension<std::int32_t>& size, std::int32_t row_bytes,
                       const ImageBufferInfo& info) override;
  void set_source_planes(const void* const* planes, const _dimension<std::int32_t>& size,
                         std::int32_t row_bytes, const ImageBufferInfo& info) override;
  void set_source_plane(const void* samples, const _dimension<std::int32_t>& size,
                        std::int32_t row_bytes) override;
  void set_lookup_tables(const Clut& source, const Clut& destination) override;

  void set_source_window(float window) override { settings_.source_window = window; }
  void set_source_level(float level) override { settings_.source_level = level; }
  void set_destination_window(float window) override { settings_.destination_window = window; }
  void set_destination_level(float level) override { settings_.destination_level = level; }

  void transform() final;

  const DynamicRangeSettings& settings() const { return settings_; }

 protected:
  explicit RasterTransformer(PixelOperator<Dst, Src>& pixel_operator);

  // Converts the common rectangle of the bound rasters with this conversion's
  // range; called by transform() after its checks.
  virtual void convert(const Range& range) = 0;

  const Raster<const Src>& source() const { return *source_; }
  const Raster<Dst>& destination() const { return *destination_; }
  // The first sample of band b in row y of the source, whether the bands
  // lie in one block or in planes of their own.
  const Src* source_band_row(std::int32_t b, std::int32_t y) const {
    if (source_planes_.empty()) return source_->row(y) + source_->band_offset(b);
    const unsigned char* plane = reinterpret_cast<const unsigned char*>(source_planes_[b]);
    return reinterpret_cast<const Src*>(plane +
                                        static_cast<std::ptrdiff_t>(y) * source_->row_bytes());
  }
  std::int32_t width() const;
  std::int32_t height() const;
  bool uses_source_table() const { return source_table_.count() > 0; }
  bool uses_destination_table() const { return destination_table_.count() > 0; }
  const Clut& source_table() const { return source_table_; }
  const Clut& destination_table() const { return destination_table_; }
  // The layouts the operator was prepared with: a side's colour table stands
  // for its raster when the table is in use.
  const ImageBufferInfo& operator_source_layout() const;
  const ImageBufferInfo& operator_destination_layout() const;

 private:
  void bind_source(const void* samples, const _dimension<std::int32_t>& size,
                   std::int32_t row_bytes, const ImageBufferInfo& raster_layout,
                   const ImageBufferInfo& layout);
  void prepare_when_bound();
  void check_source_table() const;
  void check_destination_table() const;

  PixelOperator<Dst, Src>& operator_;
  std::optional<ImageBufferInfo> source_layout_;
  std::optional<Raster<const Src>> source_;
  // One pointer per band when the source's bands are separate planes; the
  // raster then views the first plane with every band at offset 0.
  std::vector<const Src*> source_planes_;
  std::optional<Raster<Dst>> destination_;
  Clut source_table_;
  Clut destination_table_;
  DynamicRangeSettings settings_;
  bool prepared_ = false;
};

extern template class RasterTransformer<std::uint8_t, std::uint8_t>;
extern template class RasterTransformer<std::uint8_t, std::uint16_t>;
extern template class RasterTransformer<std::uint8_t, float>;

}  // namespace Orvex
