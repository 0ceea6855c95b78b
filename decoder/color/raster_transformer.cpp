// The transformer state shared by every pixel operator of one pair of sample types.
#include "decoder/color/raster_transformer.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "decoder/foundation/invalid_argument_exception.h"
#include "decoder/foundation/null_pointer_exception.h"
#include "decoder/image/raster.h"

namespace Orvex {
namespace {

// Tables index by unsigned integer samples of up to four bytes.
bool is_index_type(std::uint32_t sample_type) { return sample_type <= 2; }

// A table needs a single-band raster whose sample type is an index type and equals the table's
// own. A three-band raster fails even when the types match.
bool table_fits(const Clut& table, const ImageBufferInfo& raster) {
  return is_index_type(raster.sample_type()) && raster.nbands() == 1 &&
         table.info().sample_type() == raster.sample_type();
}

}  // namespace

// Only stores the reference, so the operator must outlive this object. It is first called once
// both layouts are known.
template <typename Dst, typename Src>
RasterTransformer<Dst, Src>::RasterTransformer(PixelOperator<Dst, Src>& pixel_operator)
    : operator_(pixel_operator) {}

template <typename Dst, typename Src>
RasterTransformer<Dst, Src>::~RasterTransformer() = default;

template <typename Dst, typename Src>
void RasterTransformer<Dst, Src>::set_source(const void* samples,
                                             const _dimension<std::int32_t>& size,
                                             std::int32_t row_bytes, const ImageBufferInfo& info) {
  // source_band_row() reads from the planes whenever the list is non-empty, so planes of an
  // earlier binding must go before a one-block raster is bound.
  source_planes_.clear();
  bind_source(samples, size, row_bytes, info, info);
}

template <typename Dst, typename Src>
void RasterTransformer<Dst, Src>::set_source_planes(const void* const* planes,
                                                    const _dimension<std::int32_t>& size,
                                                    std::int32_t row_bytes,
                                                    const ImageBufferInfo& info) {
  // A refused binding leaves no source, as a refused set_source() does.
  source_.reset();
  source_planes_.clear();
  prepared_ = false;
  if (!planes) throw NullPointerException();
  // A negative band count becomes 0 here, since the cast to size_t below would turn it into a huge
  // vector size. Zero bands are then refused after the loop.
  const std::int32_t bands = std::max(info.nbands(), 0);
  std::vector<const Src*> bases(static_cast<std::size_t>(bands));
  for (std::int32_t b = 0; b < bands; ++b) {
    if (!planes[b]) throw NullPointerException();
    // Misaligned samples would be undefined to read through Src.
    if (reinterpret_cast<std::uintptr_t>(planes[b]) % alignof(Src) != 0)
      throw InvalidArgumentException(kMisalignedRasterText);
    bases[static_cast<std::size_t>(b)] = static_cast<const Src*>(planes[b]);
  }
  if (bases.empty()) throw NullPointerException();
  // The raster views the first plane; every band starts its own plane.
  ImageBufferInfo raster_layout = info;
  // Each band begins at the start of its own plane, so three bands get the offsets 0, 0, 0 in
  // place of the caller's band map.
  const std::vector<std::int32_t> at_plane_start(static_cast<std::size_t>(bands), 0);
  raster_layout.set_band_map(at_plane_start.data());
  source_planes_ = std::move(bases);
  // The raster gets the zeroed offsets, while the operator is prepared with the caller's unchanged
  // layout. All planes share one size and row stride.
  bind_source(planes[0], size, row_bytes, raster_layout, info);
}

// Shared end of both source setters. raster_layout describes how the samples are addressed; layout
// is what the operator is prepared with and what set_source_plane() uses again later.
template <typename Dst, typename Src>
void RasterTransformer<Dst, Src>::bind_source(const void* samples,
                                              const _dimension<std::int32_t>& size,
                                              std::int32_t row_bytes,
                                              const ImageBufferInfo& raster_layout,
                                              const ImageBufferInfo& layout) {
  source_.reset();
  source_layout_ = layout;
  prepared_ = false;
  try {
    source_.emplace(static_cast<const Src*>(samples), size, row_bytes, raster_layout);
  } catch (...) {
    // A refused raster must not leave its planes behind, or the list would be non-empty with no
    // source bound.
    source_planes_.clear();
    throw;
  }
  prepare_when_bound();
}

template <typename Dst, typename Src>
void RasterTransformer<Dst, Src>::set_destination(void* samples,
                                                  const _dimension<std::int32_t>& size,
                                                  std::int32_t row_bytes,
                                                  const ImageBufferInfo& info) {
  // Dropping the old raster first means that a refused one leaves no destination, and transform()
  // then throws.
  destination_.reset();
  prepared_ = false;
  destination_.emplace(static_cast<Dst*>(samples), size, row_bytes, info);
  prepare_when_bound();
}

// Swaps in new samples under the layout of the last source binding, so one must have come first.
// That layout is unchanged, so prepared_ keeps its value and the operator is not prepared again.
template <typename Dst, typename Src>
void RasterTransformer<Dst, Src>::set_source_plane(const void* samples,
                                                   const _dimension<std::int32_t>& size,
                                                   std::int32_t row_bytes) {
  if (!source_layout_) throw NullPointerException();
  source_.reset();
  source_planes_.clear();
  source_.emplace(static_cast<const Src*>(samples), size, row_bytes, *source_layout_);
}

template <typename Dst, typename Src>
void RasterTransformer<Dst, Src>::set_lookup_tables(const Clut& source, const Clut& destination) {
  source_table_ = source;
  destination_table_ = destination;
  // A table's layout replaces its raster's in prepare(), so new tables make the earlier
  // preparation stale.
  prepared_ = false;
  prepare_when_bound();
}

template <typename Dst, typename Src>
const ImageBufferInfo& RasterTransformer<Dst, Src>::operator_source_layout() const {
  return uses_source_table() ? source_table_.info() : *source_layout_;
}

template <typename Dst, typename Src>
const ImageBufferInfo& RasterTransformer<Dst, Src>::operator_destination_layout() const {
  return uses_destination_table() ? destination_table_.info() : destination_->info();
}

// Does nothing until both sides are known, so the setters may come in either order. If prepare()
// throws, prepared_ stays false and transform() tries again.
template <typename Dst, typename Src>
void RasterTransformer<Dst, Src>::prepare_when_bound() {
  if (!source_layout_ || !destination_) return;
  operator_.prepare(operator_destination_layout(), operator_source_layout());
  prepared_ = true;
}

// The common width of both rasters: a source 640 wide and a destination 600 wide give 600. Both
// must be bound.
template <typename Dst, typename Src>
std::int32_t RasterTransformer<Dst, Src>::width() const {
  return std::min(source_->width(), destination_->width());
}

template <typename Dst, typename Src>
std::int32_t RasterTransformer<Dst, Src>::height() const {
  return std::min(source_->height(), destination_->height());
}

template <typename Dst, typename Src>
void RasterTransformer<Dst, Src>::check_source_table() const {
  if (!table_fits(source_table_, source_->info()))
    throw InvalidArgumentException("Source raster type incompatible with lookup table");
  // Every index is checked before anything is written.
  if constexpr (!std::is_floating_point_v<Src>) {
    const Raster<const Src>& raster = *source_;
    const std::int32_t offset = raster.band_offset(0);
    // Only the common rectangle is scanned. With a table of 16 entries, sample 15 passes and
    // sample 16 throws.
    for (std::int32_t y = 0; y < height(); ++y) {
      const Src* pixel = raster.row(y);
      for (std::int32_t x = 0; x < width(); ++x, pixel += raster.pixel_step())
        if (static_cast<std::uint32_t>(pixel[offset]) >= source_table_.count())
          throw InvalidArgumentException("Source sample outside lookup table");
    }
  }
}

template <typename Dst, typename Src>
void RasterTransformer<Dst, Src>::check_destination_table() const {
  // Every index of the table must be storable in a destination sample.
  const bool indexable =
      destination_table_.count() - 1 <= static_cast<std::uint32_t>(std::numeric_limits<Dst>::max());
  if (!table_fits(destination_table_, destination_->info()) || !indexable)
    throw InvalidArgumentException("Destination raster type incompatible with lookup table");
}

template <typename Dst, typename Src>
void RasterTransformer<Dst, Src>::transform() {
  if (!source_ || !destination_) throw NullPointerException();
  if (uses_source_table()) check_source_table();
  if (uses_destination_table()) check_destination_table();
  // Still unprepared here only if an earlier prepare() threw; both layouts are known by now, so
  // this call does prepare.
  if (!prepared_) prepare_when_bound();
  // The window and level settings are applied anew on each run, so changing them needs no new
  // preparation.
  convert(operator_.range().with_dynamic_range(settings_));
}

// The members are defined in this source file, so a new pair of sample types needs a line here and
// a matching extern line in the header.
template class RasterTransformer<std::uint8_t, std::uint8_t>;
template class RasterTransformer<std::uint8_t, std::uint16_t>;
template class RasterTransformer<std::uint8_t, float>;

}  // namespace Orvex
