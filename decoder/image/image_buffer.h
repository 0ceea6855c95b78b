// The decoder's output sink: pixel memory filled strip by strip during one decode.
#pragma once

#include <cstdint>
#include <memory>

#include "decoder/color/image_transformer.h"
#include "decoder/foundation/geometry.h"
#include "decoder/image/clut.h"
#include "decoder/image/dynamic_range.h"
#include "decoder/image/image_buffer_info.h"
#include "decoder/image/pixel.h"
#include "decoder/image/watermark.h"

namespace Orvex {

// Memory laid out as info says, covering the support (the whole picture,
// origin (0, 0)). A decode runs begin_decode(), then for each strip write()
// of the decoded blocks and advance_strip(), then end_decode(). Each strip is
// pre-filled with the background pixel when it has samples, and written
// blocks are converted into the buffer's layout by a colour transformer of
// the registry. Memory given to the constructor stays the caller's.
class ImageBuffer {
 public:
  // memory may be null: begin_decode() then allocates it.
  ImageBuffer(const ImageBufferInfo& info, void* memory);
  ImageBuffer(const ImageBuffer&) = delete;
  ImageBuffer& operator=(const ImageBuffer&) = delete;
  // Frees memory the buffer allocated and still owns.
  virtual ~ImageBuffer();

  // total_bytes(), but 0 while decoding or once a decode has completed.
  virtual std::int64_t data_size() const;
  // Hands over memory that the buffer allocated (free it with free_data());
  // null, changing nothing, when the buffer does not own its memory.
  virtual void* release_data();
  // The address of pixel (x, y); z is ignored.
  virtual void* address_of(std::int32_t x, std::int32_t y, std::int32_t z) const;
  virtual void* data() const { return data_; }

  // Hooks of a decode; they do nothing here.
  virtual void after_setup() {}
  virtual void before_finish() {}
  virtual void before_write() {}
  virtual void strip_done() {}
  virtual void before_setup() {}

  // Bytes per row: the support's width in samples, raised to a multiple of
  // the row alignment (an alignment below 1 counts as 1).
  virtual void compute_row_bytes();
  // Bytes of all rows of the support: 64 bits wide, for a buffer that holds
  // one strip at a time need not hold them all (only the memory that the
  // buffer allocates itself must fit the process).
  virtual void compute_total_bytes();
  // address_of() the point (x, y) of the current strip; z is ignored.
  virtual void* strip_address_of(std::int32_t x, std::int32_t y, std::int32_t z) const;

  // Frees memory that release_data() handed over.
  static void free_data(void* memory);

  // Copies the pixel: layout, samples, window and level.
  void set_background(const Pixel& pixel) { background_ = pixel; }
  void set_clut(const Clut& clut) { clut_ = clut; }
  void set_source_window(float window) { source_window_ = window; }
  void set_source_level(float level) { source_level_ = level; }
  void set_destination_window(float window) { destination_window_ = window; }
  void set_destination_level(float level) { destination_level_ = level; }

  // Allocates the memory if there is none, moves to the first strip, converts
  // the background into the buffer's layout if it differs, and fills the
  // first strip. Throws GeometryException for an invalid support or strip,
  // Exception "Invalid properties." for a background with samples and a
  // sample type other than 8-bit, 16-bit and float, and Exception "Cannot
  // find transformer for %s to %s" when the background cannot be converted.
  void begin_decode();
  // Whether the current strip has pixels.
  bool has_strip() const;
  const _rectangle& current_strip() const { return strip_; }
  // The strip after the current one, clipped to the support; changes nothing.
  _rectangle next_strip() const;
  // Converts a block of size pixels (laid out as info says, rows row_bytes
  // apart) into the current strip at offset. Throws Exception "No transformer
  // registered" when the registry has none for the block's layout, and
  // InvalidArgumentException when the block does not lie inside the strip.
  void write(const void* samples, const _dimension<std::int32_t>& size, std::int32_t row_bytes,
             const ImageBufferInfo& info, const _point& offset);
  // write() for a block whose bands lie in planes of their own, which need
  // not be parts of one allocation: planes holds info.nbands() pointers, and
  // row y of band b starts row_bytes * y bytes after planes[b] (see
  // ImageTransformer::set_source_planes). The same failures as write().
  void write_planes(const void* const* planes, const _dimension<std::int32_t>& size,
                    std::int32_t row_bytes, const ImageBufferInfo& info, const _point& offset);
  // Passes the finished strip on and fills the next.
  void advance_strip();
  // Ends the decode: deletes the transformer and counts the completed fill.
  void end_decode();

  const ImageBufferInfo& info() const { return info_; }
  const Clut& clut() const { return clut_; }
  const Pixel& background() const { return background_; }
  std::int32_t row_bytes() const { return row_bytes_; }
  std::int64_t total_bytes() const { return total_bytes_; }
  bool owns_data() const { return owns_data_; }
  std::int32_t fill_count() const { return fill_count_; }
  bool decoding() const { return decoding_; }
  float source_window() const { return source_window_; }
  float source_level() const { return source_level_; }
  float destination_window() const { return destination_window_; }
  float destination_level() const { return destination_level_; }
  const Watermark& watermark() const { return watermark_; }
  const _rectangle& watermark_rect() const { return watermark_rect_; }
  std::int32_t watermark_position() const { return watermark_position_; }

  // The full extent of the picture; the navigator sets it before begin_decode().
  _rectangle support;
  // From one strip to the next; y is the strip height in rows (below 1: one
  // strip for the whole support).
  _point strip_step{0, 128, 0};

 private:
  void setup();
  void clip_to_support(_rectangle& strip) const;
  bool background_needs_conversion() const;
  void convert_background();
  void fill_background();
  // The steps of a write around the binding of its source: false when the
  // block has no pixels.
  bool begin_write(const _dimension<std::int32_t>& size, const ImageBufferInfo& info,
                   const _point& offset);
  void finish_write(const _dimension<std::int32_t>& size, const _point& offset);
  template <typename T>
  void fill_strip_with_background();

  ImageBufferInfo info_;
  Clut clut_;
  _rectangle strip_;
  std::int32_t row_bytes_ = -1;
  std::int64_t total_bytes_ = -1;
  bool owns_data_ = false;
  std::int32_t fill_count_ = 0;
  void* data_;
  Pixel background_;
  std::unique_ptr<ImageTransformer> transformer_;
  std::unique_ptr<ImageTransformer> watermark_transformer_;  // stays null
  Watermark watermark_;
  _rectangle watermark_rect_;
  std::int32_t watermark_position_ = 0;
  float source_window_ = kUnsetDynamicRangeWindow;
  float destination_window_ = kUnsetDynamicRangeWindow;
  float source_level_ = kUnsetDynamicRangeLevel;
  float destination_level_ = kUnsetDynamicRangeLevel;
  bool decoding_ = false;
};

}  // namespace Orvex
