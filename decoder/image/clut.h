// A colour table with its nearest-colour search.
#pragma once

#include <cstdint>
#include <memory>

#include "decoder/image/clut_look_up.h"
#include "decoder/image/color_space.h"
#include "decoder/image/image_buffer_info.h"
#include "decoder/image/sample_block.h"

namespace Orvex {

class Pixel;

// count entries of one colour space and sample type, each a BIP pixel of
// band-count samples; entry i starts at element i * samples_per_pixel.
class Clut {
 public:
  // Empty: no lookup, count 0, no entries.
  Clut();
  // count entries copied from raw, or zeros when raw is null. Throws Exception
  // "Illegal sample type" for a sample type other than 8-bit, 16-bit and
  // float, and "Out of memory" when the entries cannot be held.
  Clut(const ColorSpace& colorspace, std::uint32_t count, std::uint32_t sample_type,
       const void* raw);
  Clut(const Clut& other);
  // Copies count, layout and entries, and binds a clone of the other's search
  // to this table.
  Clut& operator=(const Clut& other);
  virtual ~Clut();

  const ImageBufferInfo& info() const { return info_; }
  std::uint32_t count() const { return count_; }
  // The address of entry i, typed by the sample type; null past the last entry
  // or when the table has none.
  const void* entry(std::uint32_t i) const;
  void* entry(std::uint32_t i);
  // Copies the pixel's samples into entry i (at most one entry's bytes).
  // Throws InvalidArgumentException when i is not an entry.
  void set_entry(std::uint32_t i, const Pixel& pixel);
  // The index of the entry nearest to one pixel's samples, or -1.
  std::int32_t nearest(const void* samples) const;

 private:
  std::size_t entry_bytes() const;

  ImageBufferInfo info_;
  std::unique_ptr<ClutLookUp> lookup_;
  std::uint32_t count_ = 0;
  SampleBlock entries_;
};

}  // namespace Orvex
