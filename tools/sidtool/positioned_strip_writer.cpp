// Positioned writes of whole strips: one pwritev per strip and file stretch.
#include "tools/sidtool/positioned_strip_writer.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>

namespace Orvex::Sidtool {
namespace {

// Rows per system call: well below the system's IOV_MAX (at least 1024 on Linux).
constexpr std::int32_t kRowsPerWrite = 256;

}  // namespace

PositionedStripWriter::PositionedStripWriter(const std::string& path,
                                             const std::vector<std::uint8_t>& header,
                                             const RowPlacement& placement, bool blue_first)
    : path_(path),
      pixels_offset_(static_cast<std::int64_t>(header.size())),
      placement_(placement),
      blue_first_(blue_first) {
  descriptor_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (descriptor_ < 0) fail("cannot create");
  if (::pwrite(descriptor_, header.data(), header.size(), 0) != static_cast<ssize_t>(header.size()))
    fail("cannot write");
  // The product is formed in 64 bits. A 15-byte header before 480 rows of 1920 bytes gives 15 +
  // 921600 = 921615 bytes.
  const std::int64_t size = pixels_offset_ + placement_.file_row_bytes * placement_.height;
  if (::ftruncate(descriptor_, static_cast<off_t>(size)) != 0) fail("cannot write");
}

// Closes the file when finish() was not reached; the result is ignored because a destructor must
// not throw.
PositionedStripWriter::~PositionedStripWriter() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

// Takes the reason from errno, so it has to be called before anything else can change that.
void PositionedStripWriter::fail(const char* what) const {
  const std::string reason = errno ? std::strerror(errno) : "unknown error";
  throw std::runtime_error(std::string(what) + " '" + path_ + "': " + reason);
}

// With a height of 100 and bottom-up storage, row 0 lands in place 99 and row 99 in place 0, right
// after the header.
std::int64_t PositionedStripWriter::row_offset(std::int64_t row) const {
  const std::int64_t place = placement_.bottom_up ? placement_.height - 1 - row : row;
  return pixels_offset_ + place * placement_.file_row_bytes;
}

// Progress is kept in locals and each system call carries its own offset, so the descriptor's file
// position is neither used nor moved. Concurrent calls depend on this.
void PositionedStripWriter::write_rows(std::int32_t first_row, const std::uint8_t* rows,
                                       std::int32_t count, std::int32_t row_bytes) {
  if (count <= 0) return;
  // The sum is widened to 64 bits so that a large first_row cannot overflow and slip past the
  // check. Buffer rows may be longer than file rows; the excess is padding that is not written.
  if (first_row < 0 || std::int64_t{first_row} + count > placement_.height ||
      row_bytes < placement_.file_row_bytes)
    throw std::logic_error("rows outside the picture");
  const auto size = static_cast<std::size_t>(placement_.file_row_bytes);
  iovec pieces[kRowsPerWrite];
  for (std::int32_t done = 0; done < count; done += kRowsPerWrite) {
    const std::int32_t n = std::min(kRowsPerWrite, count - done);
    // The file stretch starts at the row that lies first in the file: the
    // last of the group when the file is bottom-up.
    for (std::int32_t i = 0; i < n; ++i) {
      // For 300 bottom-up rows, the first group lists buffer rows 255 down to 0 and the second 299
      // down to 256.
      const std::int32_t r = placement_.bottom_up ? done + n - 1 - i : done + i;
      pieces[i].iov_base = const_cast<std::uint8_t*>(rows + std::int64_t{r} * row_bytes);
      pieces[i].iov_len = size;
    }
    std::int64_t offset =
        row_offset(std::int64_t{first_row} + (placement_.bottom_up ? done + n - 1 : done));
    std::size_t left = size * static_cast<std::size_t>(n);
    iovec* piece = pieces;
    int pieces_left = n;
    while (left > 0) {
      const ssize_t written =
          ::pwritev(descriptor_, piece, pieces_left, static_cast<off_t>(offset));
      // The call was interrupted before it wrote anything, so the same pieces and offset are tried
      // again.
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) fail("cannot write");
      // A short write: go on after the bytes that made it.
      auto rest = static_cast<std::size_t>(written);
      left -= rest;
      offset += written;
      // With 100-byte rows and 250 bytes written, two pieces are dropped and the third then starts
      // 50 bytes in, with 50 left.
      while (pieces_left > 0 && rest >= piece->iov_len) {
        rest -= piece->iov_len;
        ++piece;
        --pieces_left;
      }
      if (pieces_left > 0) {
        piece->iov_base = static_cast<std::uint8_t*>(piece->iov_base) + rest;
        piece->iov_len -= rest;
      }
    }
  }
}

void PositionedStripWriter::finish() {
  if (descriptor_ < 0) return;
  // A delayed write error may show up only at close, so the result counts. The descriptor is
  // cleared before fail() can throw, which keeps the destructor or a second finish() from closing
  // it again.
  const int status = ::close(descriptor_);
  descriptor_ = -1;
  if (status != 0) fail("cannot write");
}

}  // namespace Orvex::Sidtool
