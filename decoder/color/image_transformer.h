// The interface of every colour transformer: bind a source and a destination, then transform.
#pragma once

#include <cstdint>

#include "decoder/foundation/dimension.h"
#include "decoder/image/clut.h"
#include "decoder/image/image_buffer_info.h"

namespace Orvex {

// A transformer converts a rectangle of samples from a source layout into a
// destination layout in one pass, changing the colour space and mapping the
// source's sample range onto the destination's. Transformers come from the
// factories of the transformer registry; the caller owns each one it gets.
class ImageTransformer {
 public:
  ImageTransformer() = default;
  ImageTransformer(const ImageTransformer&) = delete;
  ImageTransformer& operator=(const ImageTransformer&) = delete;
  virtual ~ImageTransformer();

  // Binds the source block: size.width x size.height pixels laid out as info
  // says, rows row_bytes apart. The memory stays the caller's and must stay
  // valid until transform() returns. Throws the pixel operator's failures when
  // a destination is bound too and the two layouts do not fit the operator.
  virtual void set_source(const void* samples, const _dimension<std::int32_t>& size,
                          std::int32_t row_bytes, const ImageBufferInfo& info) = 0;
  // Binds the destination raster, with the same failures.
  virtual void set_destination(void* samples, const _dimension<std::int32_t>& size,
                               std::int32_t row_bytes, const ImageBufferInfo& info) = 0;
  // Binds a source whose bands lie in planes of their own, which need not be
  // parts of one block: sample b of pixel (x, y) is planes[b][x * step], where
  // step is the layout's pixel step and row y starts row_bytes * y bytes after
  // planes[b]. planes holds info.nbands() pointers; info's band map is not
  // used. Throws NullPointerException for a null plane, and the failures of
  // set_source().
  virtual void set_source_planes(const void* const* planes, const _dimension<std::int32_t>& size,
                                 std::int32_t row_bytes, const ImageBufferInfo& info) = 0;
  // Binds new source samples in the layout of the last set_source(). Throws
  // NullPointerException when no source layout was bound before.
  virtual void set_source_plane(const void* samples, const _dimension<std::int32_t>& size,
                                std::int32_t row_bytes) = 0;
  // Copies the colour tables of the two sides; a table with entries is used.
  virtual void set_lookup_tables(const Clut& source, const Clut& destination) = 0;

  // Window and level of the conversion; unset values (a window of the largest
  // float, a level of 0) are ignored.
  virtual void set_source_window(float window) = 0;
  virtual void set_source_level(float level) = 0;
  virtual void set_destination_window(float window) = 0;
  virtual void set_destination_level(float level) = 0;

  // Converts the bound source rectangle into the destination, where both
  // overlap. Throws NullPointerException when a side is not bound, and
  // InvalidArgumentException for a colour table that does not fit its raster;
  // every check comes before the first destination sample is written.
  virtual void transform() = 0;
};

}  // namespace Orvex
