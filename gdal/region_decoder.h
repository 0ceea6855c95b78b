// The one read path of the GDAL driver: a rectangle of one resolution level,
// all bands at once, decoded by the navigator into an image buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "decoder/database/parallel_decode.h"
#include "decoder/foundation/counted_pointer.h"
#include "decoder/foundation/rectangle.h"
#include "decoder/image/image_buffer_info.h"
#include "decoder/mrsid/mrsid_image.h"
#include "gdal/strip_sink_buffer.h"

namespace Orvex::Gdal {

// Samples of a decoded rectangle: pixel-interleaved, rows packed without padding.
struct DecodedRegion {
  std::int32_t level = 0;
  _rectangle rect;  // in the level's pixel grid, inside the picture
  std::vector<std::uint8_t> samples;

  bool holds(std::int32_t at_level, const _rectangle& r) const {
    return !samples.empty() && level == at_level && r.x0 >= rect.x0 && r.y0 >= rect.y0 &&
           r.x1 <= rect.x1 && r.y1 <= rect.y1;
  }
};

// The layout that the driver reads an image in: the colour space that the
// image's colour scheme decodes to, its bands interleaved, unsigned 8-bit
// samples. The library decodes every image into 8-bit samples (its colour
// transformers write no other type); 16-bit and float data ("IMAGE::DATA_TYPE"
// 2 and 1) reach 8 bits through the image's dynamic range, as in sidtool.
ImageBufferInfo read_layout(const MrSIDImage& image);

// Reads of at least this many pixels are decoded on the decoder's threads (when it has more
// than one): below, a band's start costs more than its rows gain.
inline constexpr std::int64_t kLeastPixelsForThreads = std::int64_t{1} << 20;

class RegionDecoder {
 public:
  // threads: the threads that a read of at least kLeastPixelsForThreads decodes on, each on a
  // band of rows; the samples are those of one thread.
  explicit RegionDecoder(const CountedPointer<MrSIDImage>& image, int threads = 1);

  const ImageBufferInfo& layout() const { return layout_; }
  std::int32_t bands() const { return layout_.nbands(); }
  std::int32_t bytes_per_sample() const { return layout_.bytes_per_sample(); }
  std::size_t pixel_bytes() const {
    return static_cast<std::size_t>(bands()) * static_cast<std::size_t>(bytes_per_sample());
  }

  // Decodes rect (inside the picture at level) into region, reusing its memory.
  // Throws the library's exceptions; region is then left empty.
  void decode(std::int32_t level, const _rectangle& rect, DecodedRegion& region) const;
  // The same decode, strip by strip: each finished strip goes to sink (rows
  // counted from rect's top, packed as in DecodedRegion). With threads, the
  // sink is called from them at once, for strips of different rows.
  void decode_strips(std::int32_t level, const _rectangle& rect,
                     const StripSinkBuffer::Sink& sink) const;

 private:
  bool on_threads(const _rectangle& rect) const;
  ParallelDecodeRequest parallel_request(std::int32_t level, const _rectangle& rect) const;

  CountedPointer<MrSIDImage> image_;
  ImageBufferInfo layout_;
  int threads_;
};

}  // namespace Orvex::Gdal
