// The decoder's output sink: pixel memory filled strip by strip during one decode.
#include "decoder/image/image_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

#include "decoder/color/transformer_registry.h"
#include "decoder/foundation/exception.h"
#include "decoder/foundation/geometry_exception.h"
#include "decoder/foundation/invalid_argument_exception.h"
#include "decoder/foundation/null_pointer_exception.h"
#include "decoder/image/pixel_conversion.h"
#include "decoder/image/raster.h"

namespace Orvex {
namespace {

// Owns or borrows one picture's pixel memory and fills it through a moving strip. begin_decode()
// fixes row and total sizes, obtains memory and places strip_; each write checks a block against
// strip_ and has transformer_ convert it into place; advance_strip() moves on and end_decode()
// closes the cycle. Addresses depend on row_bytes_ and strip_, so setup has to come before any
// write. The transformer is found at the first write and kept until end_decode(), so the blocks of
// one decode are expected to share a layout.
constexpr StatusCode kOutOfMemory = 0x01000002;

// Sizes beyond int32 cannot be held in the buffer's byte counts.
std::int32_t checked_byte_count(std::int64_t bytes) {
  if (bytes < 0) throw GeometryException(kInvalidRectangleText);
  if (bytes > std::numeric_limits<std::int32_t>::max()) throw Exception(kOutOfMemory);
  return static_cast<std::int32_t>(bytes);
}

bool same_layout(const ImageBufferInfo& a, const ImageBufferInfo& b) {
  return a.colorspace() == b.colorspace() && a.nbands() == b.nbands() &&
         a.sample_type() == b.sample_type() && a.bits_per_sample() == b.bits_per_sample();
}

}  // namespace

ImageBuffer::ImageBuffer(const ImageBufferInfo& info, void* memory) : info_(info), data_(memory) {}

ImageBuffer::~ImageBuffer() {
  if (owns_data_) free_data(data_);
}

void ImageBuffer::free_data(void* memory) { std::free(memory); }

std::int64_t ImageBuffer::data_size() const {
  // The || binds tighter than ?:, so either state gives 0. Before compute_total_bytes() has run,
  // the result is the initial -1.
  return decoding_ || fill_count_ != 0 ? 0 : total_bytes_;
}

void* ImageBuffer::release_data() {
  if (!owns_data_) return nullptr;
  void* memory = data_;
  // Both fields change together: the destructor no longer frees the block, and a later
  // begin_decode() finds data_ null and allocates anew.
  owns_data_ = false;
  data_ = nullptr;
  return memory;
}

void* ImageBuffer::address_of(std::int32_t x, std::int32_t y, std::int32_t /*z*/) const {
  const std::ptrdiff_t pixel_bytes =
      static_cast<std::ptrdiff_t>(info_.samples_per_pixel()) * info_.bytes_per_sample();
  // Both products are formed in ptrdiff_t, since a large picture's offset can exceed int32. With 3
  // bytes per pixel and 300 bytes per row, pixel (10, 2) lies at 30 + 600 = 630.
  return static_cast<unsigned char*>(data_) + x * pixel_bytes +
         static_cast<std::ptrdiff_t>(y) * row_bytes_;
}

void* ImageBuffer::strip_address_of(std::int32_t x, std::int32_t y, std::int32_t z) const {
  // Strip coordinates become picture coordinates: row 5 of a strip that starts at row 128 is row
  // 133.
  return address_of(x + strip_.x0, y + strip_.y0, z);
}

void ImageBuffer::compute_row_bytes() {
  const std::int64_t alignment = std::max(info_.row_alignment(), 1);
  std::int64_t bytes = support.width() * info_.samples_per_pixel() * info_.bytes_per_sample();
  // Rounds up to the next multiple: 30 bytes at alignment 4 leave a remainder of 2, so 2 are added
  // to give 32. An exact multiple stays as it is.
  if (bytes > 0 && bytes % alignment > 0) bytes += alignment - bytes % alignment;
  row_bytes_ = checked_byte_count(bytes);
}

void ImageBuffer::compute_total_bytes() {
  const std::int64_t rows = support.height();
  // row_bytes_ starts at -1, so this also catches a call made before compute_row_bytes().
  if (rows < 0 || row_bytes_ < 0) throw GeometryException(kInvalidRectangleText);
  // Both factors are below 2^32 (a height of int32 coordinates, an int32 row).
  total_bytes_ = rows * row_bytes_;
}

void ImageBuffer::begin_decode() {
  // Set first, so that the hooks already see decoding() true. before_setup() can still influence
  // the sizes, while after_setup() finds memory and strip in place but the background not yet
  // filled.
  decoding_ = true;
  before_setup();
  setup();
  after_setup();
  fill_background();
}

void ImageBuffer::setup() {
  // Has to precede the first strip below, whose last row is strip_step.y - 1.
  if (strip_step.y < 1) strip_step.y = static_cast<std::int32_t>(support.height());
  compute_row_bytes();
  compute_total_bytes();
  if (!data_) {
    // Matters where size_t has 32 bits: the cast below would cut the size down and allocate too
    // little.
    if (static_cast<std::uint64_t>(total_bytes_) > std::numeric_limits<std::size_t>::max())
      throw Exception(kOutOfMemory);
    // One byte at least, so that an empty picture still has memory of its own.
    data_ = std::calloc(static_cast<std::size_t>(std::max<std::int64_t>(total_bytes_, 1)), 1);
    if (!data_) throw Exception(kOutOfMemory);
    // Set only once the allocation has succeeded, so the destructor frees nothing but memory
    // obtained here.
    owns_data_ = true;
  }
  const std::int64_t last_column = support.width() - 1;
  if (last_column < std::numeric_limits<std::int32_t>::min())
    throw GeometryException(kInvalidRectangleText);
  // Corners are inclusive: a width of 640 and a step of 128 give columns 0 to 639 and rows 0 to
  // 127. Clipping then shortens the strip for a lower picture.
  _rectangle first(0, 0, 0, static_cast<std::int32_t>(last_column), strip_step.y - 1, 0);
  clip_to_support(first);
  strip_ = first;
  // Done once per decode, so that the fill of each strip only has to copy finished values.
  if (background_needs_conversion()) convert_background();
}

void ImageBuffer::clip_to_support(_rectangle& strip) const { strip.intersect(support); }

bool ImageBuffer::has_strip() const { return strip_.width() > 0 && strip_.height() > 0; }

_rectangle ImageBuffer::next_strip() const {
  _rectangle next = strip_;
  // Works on a copy. With a support of 200 rows, rows 0 to 127 move to 128 to 255 and are clipped
  // to 128 to 199.
  next += strip_step;
  clip_to_support(next);
  return next;
}

void ImageBuffer::advance_strip() {
  // The hook runs while strip_ still describes the finished strip. The new strip is filled before
  // any of its blocks arrive, as filling later would overwrite them.
  strip_done();
  strip_ = next_strip();
  fill_background();
}

void ImageBuffer::end_decode() {
  before_finish();
  // Dropped so that the next decode looks up a transformer for its own block layout.
  transformer_.reset();
  ++fill_count_;
  decoding_ = false;
}

bool ImageBuffer::background_needs_conversion() const {
  if (!background_.has_samples()) return false;
  // Band map and samples per pixel are left out of the comparison, because the fill reads the
  // background by band number and places it through the buffer's own map.
  return !same_layout(background_.info(), info_) ||
         background_.dynamic_range_window() != destination_window_ ||
         background_.dynamic_range_level() != destination_level_;
}

void ImageBuffer::convert_background() {
  ImageBufferInfo layout = info_;
  // The converted pixel is stored in plain band order without padding. For a buffer with map {2,
  // 1, 0} and 4 samples per pixel it has map {0, 1, 2} and 3 samples.
  layout.set_band_map(static_cast<const std::int32_t*>(nullptr));
  layout.set_samples_per_pixel(layout.nbands());
  Pixel converted(layout);
  converted.set_dynamic_range_window(destination_window_);
  converted.set_dynamic_range_level(destination_level_);
  convert_pixel(background_, converted);
  background_ = converted;
}

void ImageBuffer::fill_background() {
  if (!background_.has_samples()) return;
  switch (info_.sample_type()) {
    case SAMPLE_UCHAR:
      return fill_strip_with_background<std::uint8_t>();
    case SAMPLE_USHORT:
      return fill_strip_with_background<std::uint16_t>();
    case SAMPLE_FLOAT:
      return fill_strip_with_background<float>();
    default:
      throw Exception("Invalid properties.");
  }
}

template <typename T>
void ImageBuffer::fill_strip_with_background() {
  if (!has_strip()) return;
  // Bounded by the samples actually held, so the reads below stay inside the background's block.
  const std::int32_t bands =
      std::min<std::int64_t>(info_.nbands(), background_.sample_bytes() / sizeof(T));
  std::vector<T> value(static_cast<std::size_t>(std::max(bands, 0)));
  for (std::int32_t b = 0; b < bands; ++b) value[b] = background_.sample<T>(b);
  Raster<T> strip(static_cast<T*>(strip_address_of(0, 0, 0)), strip_.dimension(), row_bytes_,
                  info_);
  const auto band_map = info_.band_map();
  // Values go through the band map: {10, 20, 30} with map {2, 1, 0} is stored as 30, 20, 10.
  // Samples that the map doesn't name keep their content.
  for (std::int32_t y = 0; y < strip.height(); ++y) {
    T* pixel = strip.row(y);
    for (std::int32_t x = 0; x < strip.width(); ++x, pixel += strip.pixel_step())
      for (std::int32_t b = 0; b < bands; ++b) pixel[band_map[b]] = value[b];
  }
}

void ImageBuffer::write(const void* samples, const _dimension<std::int32_t>& size,
                        std::int32_t row_bytes, const ImageBufferInfo& info, const _point& offset) {
  if (!begin_write(size, info, offset)) return;
  transformer_->set_source(samples, size, row_bytes, info);
  finish_write(size, offset);
}

void ImageBuffer::write_planes(const void* const* planes, const _dimension<std::int32_t>& size,
                               std::int32_t row_bytes, const ImageBufferInfo& info,
                               const _point& offset) {
  if (!begin_write(size, info, offset)) return;
  transformer_->set_source_planes(planes, size, row_bytes, info);
  finish_write(size, offset);
}

bool ImageBuffer::begin_write(const _dimension<std::int32_t>& size, const ImageBufferInfo& info,
                              const _point& offset) {
  if (!transformer_) {
    transformer_ = find_transformer(info_, info);
    if (!transformer_) throw Exception("No transformer registered");
  }
  // The block must lie in the strip, or the conversion would write past it.
  if (offset.x < 0 || offset.y < 0 || offset.x + std::int64_t{size.width} > strip_.width() ||
      offset.y + std::int64_t{size.height} > strip_.height())
    throw InvalidArgumentException("Block outside the current strip");
  // Comes after the bounds check, so an empty block at a bad offset still throws, but one inside
  // the strip needs no memory.
  if (size.width == 0 || size.height == 0) return false;
  if (!data_) throw NullPointerException();
  before_write();
  // Passed on for each block, so a window or level changed between writes applies from the next
  // block.
  transformer_->set_source_window(source_window_);
  transformer_->set_source_level(source_level_);
  transformer_->set_destination_window(destination_window_);
  transformer_->set_destination_level(destination_level_);
  return true;
}

void ImageBuffer::finish_write(const _dimension<std::int32_t>& size, const _point& offset) {
  // The destination has the block's own size, so pixels are converted one to one without scaling.
  transformer_->set_destination(strip_address_of(offset.x, offset.y, offset.z), size, row_bytes_,
                                info_);
  if (clut_.count() > 0) transformer_->set_lookup_tables(Clut(), clut_);
  transformer_->transform();
}

}  // namespace Orvex
