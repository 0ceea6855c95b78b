// A seekable input stream buffer over a RandomAccessFile, so that the
// container's records are read with the typed stream readers of any istream.
// Over a mapped file it reads straight from the mapping; otherwise it fetches
// a small window with one positioned read per refill, and keeps the windows it
// fetched last: a decode goes back to the same records strip after strip.
#pragma once

#include <array>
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
  // 1 MiB at the most: the records that the strips of a wide picture go back to, some
  // 300 to 600 fetches later.
  static constexpr int kSetBits = 7;
  static constexpr std::size_t kWays = 8;
  static constexpr std::size_t kKeptWindows = kWays << kSetBits;

  struct Window {
    static constexpr std::uint64_t kNone = ~std::uint64_t{0};
    std::uint64_t offset = kNone;
    std::uint64_t last_use = 0;
    std::vector<std::uint8_t> bytes;
  };

  // The file offset of the next byte to read.
  std::uint64_t position() const;
  void fill_window(std::uint64_t offset);
  // The kept window that starts at offset (inside the file), fetched if need be.
  const Window& window_at(std::uint64_t offset);

  const RandomAccessFile& file_;
  std::vector<std::uint8_t> whole_file_;
  // Sets of kWays windows, chosen by the windows' offsets; a window fetched into a full set
  // takes the place of the one used longest ago.
  std::array<Window, kKeptWindows> windows_;
  std::uint64_t uses_ = 0;
  // The file offset of the get area's first byte.
  std::uint64_t window_offset_ = 0;
};

}  // namespace Orvex
