// Seeking and refilling of the stream buffer over a random-access file.
#include "decoder/foundation/random_access_stream_buffer.h"

#include <algorithm>

namespace Orvex {

namespace {

char* as_chars(const std::uint8_t* bytes) {
  // The get area is only ever read through.
  return reinterpret_cast<char*>(const_cast<std::uint8_t*>(bytes));
}

}  // namespace

RandomAccessStreamBuffer::RandomAccessStreamBuffer(const RandomAccessFile& file) : file_(file) {
  fill_window(0);
}

std::uint64_t RandomAccessStreamBuffer::position() const {
  return window_offset_ + static_cast<std::uint64_t>(gptr() - eback());
}

void RandomAccessStreamBuffer::fill_window(std::uint64_t offset) {
  if (file_.mapped()) {
    // The whole file is the get area.
    const std::span<const std::uint8_t> all = file_.read(0, file_.size(), window_);
    char* begin = as_chars(all.data());
    setg(begin, begin + std::min(offset, file_.size()), begin + all.size());
    window_offset_ = 0;
    return;
  }
  const std::uint64_t at = std::min(offset, file_.size());
  const std::uint64_t size = std::min(kWindowBytes, file_.size() - at);
  const std::span<const std::uint8_t> bytes = file_.read(at, size, window_);
  char* begin = as_chars(bytes.data());
  setg(begin, begin, begin + bytes.size());
  window_offset_ = at;
}

RandomAccessStreamBuffer::int_type RandomAccessStreamBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  const std::uint64_t next = position();
  if (next >= file_.size()) return traits_type::eof();
  fill_window(next);
  if (gptr() == egptr()) return traits_type::eof();
  return traits_type::to_int_type(*gptr());
}

RandomAccessStreamBuffer::pos_type RandomAccessStreamBuffer::seekoff(
    off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) {
  if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
  off_type base = 0;
  if (dir == std::ios_base::cur) base = static_cast<off_type>(position());
  if (dir == std::ios_base::end) base = static_cast<off_type>(file_.size());
  return seekpos(pos_type(base + off), which);
}

RandomAccessStreamBuffer::pos_type RandomAccessStreamBuffer::seekpos(
    pos_type pos, std::ios_base::openmode which) {
  const off_type target = off_type(pos);
  if (!(which & std::ios_base::in) || target < 0 ||
      static_cast<std::uint64_t>(target) > file_.size())
    return pos_type(off_type(-1));
  const auto offset = static_cast<std::uint64_t>(target);
  const std::uint64_t end = window_offset_ + static_cast<std::uint64_t>(egptr() - eback());
  if (offset >= window_offset_ && offset <= end && eback()) {
    setg(eback(), eback() + (offset - window_offset_), egptr());
  } else if (file_.mapped()) {
    fill_window(offset);
  } else {
    // The window is fetched when the first byte is wanted.
    setg(nullptr, nullptr, nullptr);
    window_offset_ = offset;
  }
  return pos;
}

}  // namespace Orvex
