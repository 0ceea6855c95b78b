// BMP output: the 14-byte file header, the 40-byte BITMAPINFOHEADER, the grey
// palette, then rows from the bottom of the picture up.
#include "tools/sidtool/bmp_strip_writer.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#if defined(__unix__) && __has_include(<sys/uio.h>)
#define ORVEX_BMP_GATHERED_WRITES 1
#include <limits.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#else
#define ORVEX_BMP_GATHERED_WRITES 0
#endif

namespace Orvex::Sidtool {
namespace {

constexpr std::int64_t kFileHeaderBytes = 14;
constexpr std::int64_t kInfoHeaderBytes = 40;
constexpr std::int64_t kGreyPaletteBytes = 256 * 4;

void put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

}  // namespace

std::int64_t BmpStripWriter::row_size(std::int32_t width, bool grey) {
  const std::int64_t bits = grey ? 8 : 24;
  return (std::int64_t{width} * bits + 31) / 32 * 4;
}

BmpStripWriter::BmpStripWriter(const std::string& path, std::int32_t width, std::int32_t height,
                               bool grey)
    : path_(path), height_(height), row_size_(row_size(width, grey)) {
  pixels_offset_ = kFileHeaderBytes + kInfoHeaderBytes + (grey ? kGreyPaletteBytes : 0);
  const std::int64_t file_size = pixels_offset_ + row_size_ * height;
  if (file_size > INT32_MAX) {
    throw std::runtime_error("the picture is too large for a BMP file (" +
                             std::to_string(file_size) + " bytes)");
  }

  std::vector<std::uint8_t> header;
  header.push_back('B');
  header.push_back('M');
  put32(header, static_cast<std::uint32_t>(file_size));
  put32(header, 0);
  put32(header, static_cast<std::uint32_t>(pixels_offset_));
  // The device-independent bitmap exactly as the plug-in builds it.
  put32(header, kInfoHeaderBytes);
  put32(header, static_cast<std::uint32_t>(width));
  put32(header, static_cast<std::uint32_t>(height));
  put16(header, 1);
  put16(header, grey ? 8 : 24);
  for (int field = 0; field < 6; ++field) put32(header, 0);
  if (grey) {
    for (std::uint32_t i = 0; i < 256; ++i) put32(header, i | i << 8 | i << 16);
  }

  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) fail("cannot create");
  // Every write is a whole header or row: a stream buffer would only split
  // rows into pieces at its block boundaries.
  if (std::setvbuf(file_, nullptr, _IONBF, 0) != 0) fail("cannot create");
  if (std::fwrite(header.data(), 1, header.size(), file_) != header.size()) fail("cannot write");
  // Sizing the file up front keeps it whole even if the last strips to arrive
  // (the top of the picture) never come.
  if (row_size_ * height > 0) {
    if (std::fseek(file_, static_cast<long>(file_size - 1), SEEK_SET) != 0 ||
        std::fputc(0, file_) == EOF) {
      fail("cannot write");
    }
  }
}

BmpStripWriter::~BmpStripWriter() {
  if (file_) std::fclose(file_);
}

void BmpStripWriter::fail(const char* what) {
  const std::string reason = errno ? std::strerror(errno) : "unknown error";
  throw std::runtime_error(std::string(what) + " '" + path_ + "': " + reason);
}

void BmpStripWriter::write_rows(std::int32_t first_row, const std::uint8_t* rows,
                                std::int32_t count, std::int32_t row_bytes) {
  if (count <= 0 || row_size_ <= 0) return;
  // Bottom-up, the strip's rows fill one stretch of the file, its last row
  // first, then the rows before it.
  const std::int64_t last_row = std::int64_t{first_row} + count - 1;
  const std::int64_t offset = pixels_offset_ + (height_ - 1 - last_row) * row_size_;
  const std::size_t size = static_cast<std::size_t>(row_size_);
#if ORVEX_BMP_GATHERED_WRITES
  // One system call for the strip, its rows gathered in reverse order.
  std::vector<iovec> pieces;
  pieces.reserve(static_cast<std::size_t>(count));
  for (std::int32_t i = count - 1; i >= 0; --i)
    pieces.push_back(iovec{const_cast<std::uint8_t*>(rows + std::int64_t{i} * row_bytes), size});
  const int fd = fileno(file_);
  std::size_t done = 0;  // pieces written
  off_t at = static_cast<off_t>(offset);
  while (done < pieces.size()) {
    const int n = static_cast<int>(std::min<std::size_t>(pieces.size() - done, IOV_MAX));
    const ssize_t written = pwritev(fd, pieces.data() + done, n, at);
    if (written <= 0) fail("cannot write");
    at += written;
    // Whole pieces written, then the rest of a piece cut short.
    for (std::size_t left = static_cast<std::size_t>(written); left > 0;) {
      iovec& piece = pieces[done];
      const std::size_t step = std::min(left, piece.iov_len);
      piece.iov_base = static_cast<std::uint8_t*>(piece.iov_base) + step;
      piece.iov_len -= step;
      left -= step;
      if (piece.iov_len == 0) ++done;
    }
  }
#else
  if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) fail("cannot write");
  for (std::int32_t i = count - 1; i >= 0; --i) {
    if (std::fwrite(rows + std::int64_t{i} * row_bytes, 1, size, file_) != size) {
      fail("cannot write");
    }
  }
#endif
}

void BmpStripWriter::finish() {
  if (!file_) return;
  const int status = std::fclose(file_);
  file_ = nullptr;
  if (status != 0) fail("cannot write");
}

}  // namespace Orvex::Sidtool
