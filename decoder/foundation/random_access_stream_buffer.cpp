// Seeking and refilling of the stream buffer over a random-access file.
#include "decoder/foundation/random_access_stream_buffer.h"

#include <algorithm>

namespace Orvex {

namespace {

// Serves an istream's reads from a get area that points either at the bytes of a mapped file or
// into one of the kept windows. When the area runs out, underflow takes the file offset from
// position and has fill_window set the next area, which for an unmapped file comes from window_at.
// A seek moves the read pointer inside the current area if it can; otherwise, over an unmapped
// file, it just notes the offset and leaves the fetch to underflow. All of this rests on
// window_offset_ being the file offset of eback(), so a new eback() needs a matching
// window_offset_.
char* as_chars(const std::uint8_t* bytes) {
  // The get area is only ever read through.
  return reinterpret_cast<char*>(const_cast<std::uint8_t*>(bytes));
}

}  // namespace

RandomAccessStreamBuffer::RandomAccessStreamBuffer(const RandomAccessFile& file) : file_(file) {
  // Sets the get area at once, so for an unmapped file that is not empty the first read takes
  // place during construction.
  fill_window(0);
}

// With no get area both pointers are null and their difference is 0, so the result is
// window_offset_ itself; seekpos relies on this. With a window at 1000 and 24 bytes consumed it is
// 1024.
std::uint64_t RandomAccessStreamBuffer::position() const {
  return window_offset_ + static_cast<std::uint64_t>(gptr() - eback());
}

void RandomAccessStreamBuffer::fill_window(std::uint64_t offset) {
  if (file_.mapped()) {
    // The whole file is the get area.
    const std::span<const std::uint8_t> all = file_.read(0, file_.size(), whole_file_);
    char* begin = as_chars(all.data());
    // The read pointer starts at offset instead of at the beginning, because the area covers the
    // file from byte 0. The minimum keeps it from passing the end.
    setg(begin, begin + std::min(offset, file_.size()), begin + all.size());
    window_offset_ = 0;
    return;
  }
  // At or past the end there is nothing to fetch. Returning here also keeps the precondition of
  // window_at, whose size subtraction would wrap for an offset beyond the end.
  if (offset >= file_.size()) {
    setg(nullptr, nullptr, nullptr);
    window_offset_ = file_.size();
    return;
  }
  const Window& window = window_at(offset);
  char* begin = as_chars(window.bytes.data());
  setg(begin, begin, begin + window.bytes.size());
  // Set after window_at has returned, so a fetch that throws leaves the old area and its offset in
  // step.
  window_offset_ = offset;
}

const RandomAccessStreamBuffer::Window& RandomAccessStreamBuffer::window_at(std::uint64_t offset) {
  // Records lie at scattered offsets: a multiplicative hash spreads them over the sets.
  const std::uint64_t set = (offset * 0x9E3779B97F4A7C15ull) >> (64 - kSetBits);
  // The top 7 bits of the product pick one of 128 sets of 8 neighbouring windows. Offset 0 gives
  // set 0; offset 1 gives set 79, which is windows 632 to 639.
  Window* const ways = windows_.data() + set * kWays;
  Window* oldest = ways;
  for (Window* w = ways; w != ways + kWays; ++w) {
    // Only an exact start offset is a hit: an offset in the middle of a kept window fetches a
    // window of its own, so kept windows may overlap.
    if (w->offset == offset) {
      w->last_use = ++uses_;
      return *w;
    }
    // Ways not yet filled have a last_use of 0 and so are taken before filled ones. The window
    // behind the current get area has the highest count, so a refill while reading on does not
    // overwrite the bytes the get area points to.
    if (w->last_use < oldest->last_use) oldest = w;
  }
  // A read that fails leaves the way empty, not holding another window's offset.
  oldest->offset = Window::kNone;
  // Makes the emptied way a first choice for the next miss in this set, so after a failed read no
  // filled window has to give way.
  oldest->last_use = 0;
  const std::span<const std::uint8_t> bytes =
      file_.read(offset, std::min(kWindowBytes, file_.size() - offset), oldest->bytes);
  // The read may return bytes that lie outside the buffer it was handed. They are copied in, so
  // that the kept window owns what later hits will return.
  if (bytes.data() != oldest->bytes.data()) oldest->bytes.assign(bytes.begin(), bytes.end());
  oldest->offset = offset;
  oldest->last_use = ++uses_;
  return *oldest;
}

RandomAccessStreamBuffer::int_type RandomAccessStreamBuffer::underflow() {
  // Bytes still in the area are returned without a fetch; underflow does not advance the read
  // pointer.
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  const std::uint64_t next = position();
  if (next >= file_.size()) return traits_type::eof();
  fill_window(next);
  // A fetch that brought no bytes ends the stream here, before the read pointer is dereferenced.
  if (gptr() == egptr()) return traits_type::eof();
  return traits_type::to_int_type(*gptr());
}

RandomAccessStreamBuffer::pos_type RandomAccessStreamBuffer::seekoff(
    off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) {
  // The buffer has no put area, so a seek that does not include the input side fails with -1.
  if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
  // Stays 0 for a seek from the beginning. In a file of 5000 bytes, -100 from the end becomes
  // 4900; the range check is left to seekpos.
  off_type base = 0;
  if (dir == std::ios_base::cur) base = static_cast<off_type>(position());
  if (dir == std::ios_base::end) base = static_cast<off_type>(file_.size());
  return seekpos(pos_type(base + off), which);
}

RandomAccessStreamBuffer::pos_type RandomAccessStreamBuffer::seekpos(
    pos_type pos, std::ios_base::openmode which) {
  const off_type target = off_type(pos);
  // A target equal to the file size is accepted: the seek succeeds and the next read reports the
  // end of the file.
  if (!(which & std::ios_base::in) || target < 0 ||
      static_cast<std::uint64_t>(target) > file_.size())
    return pos_type(off_type(-1));
  const auto offset = static_cast<std::uint64_t>(target);
  const std::uint64_t end = window_offset_ + static_cast<std::uint64_t>(egptr() - eback());
  // The end itself counts as inside: the read pointer then equals egptr(), and the next read
  // refills from there. With a window of 1024 bytes at 1000, offsets 1000 to 2024 need no fetch.
  // The eback() test keeps a missing area from passing as an empty window.
  if (offset >= window_offset_ && offset <= end && eback()) {
    setg(eback(), eback() + (offset - window_offset_), egptr());
  } else if (file_.mapped()) {
    fill_window(offset);
  } else {
    // The window is fetched when the first byte is wanted.
    setg(nullptr, nullptr, nullptr);
    // With the area gone, position gives this offset back, and the next underflow fetches from it.
    // Several seeks in a row therefore cost no read.
    window_offset_ = offset;
  }
  return pos;
}

}  // namespace Orvex
