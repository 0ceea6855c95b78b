// A seekable input stream buffer over a RandomAccessFile, so that the
// container's records are read with the typed stream readers of any istream.
// Over a mapped file it reads straight from the mapping; otherwise it fetches
// a small window with one positioned read per refill.
#pragma once

#include <cstdint>
#include <streambuf>
#include <vector>

#include "decoder/foundation/random_access_file.h"

namespace Orvex {

// One stream buffer belongs to one thread; any number of them may share a file.
class RandomAccessStreamBuffer : public std::streambuf {
 public:
  // The file must outlive the stream buffer.
  explicit RandomAccessStreamBuffer(const RandomAccessFile& file);

 protected:
  int_type underflow() override;
  pos_type seekoff(off_type off, std::ios_base::seekdir dir,
                   std::ios_base::openmode which) override;
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

 private:
  // About one band record: a refill after each seek copies no more than it must.
  static constexpr std::uint64_t kWindowBytes = 1024;

  // The file offset of the next byte to read.
  std::uint64_t position() const;
  void fill_window(std::uint64_t offset);

  const RandomAccessFile& file_;
  std::vector<std::uint8_t> window_;
  // The file offset of the get area's first byte.
  std::uint64_t window_offset_ = 0;
};

}  // namespace Orvex
