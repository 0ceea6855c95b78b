// Mapping and positioned reads of a read-only file.
#include "decoder/foundation/random_access_file.h"

#include <limits>

#include "decoder/foundation/io_exception.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace Orvex {

#if defined(_WIN32)

// Opens the file, fixes its length in size_ and maps it if asked; this half serves Windows, the
// next one POSIX systems. The shared read() at the end checks the range against size_, then
// returns a view into the mapping or has read_into() fill the caller's scratch. Each positioned
// read carries its own offset, so threads need no lock between them.
RandomAccessFile::RandomAccessFile(const FileSpecification& spec, Access access) {
  // Shared as the C library's fopen shares a file: others may read and write it.
  HANDLE file = CreateFileA(spec.path(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  LARGE_INTEGER size{};
  if (file == INVALID_HANDLE_VALUE) throw IOException(spec, IOException::KIND_READ);
  if (!GetFileSizeEx(file, &size)) {
    // The destructor does not run when a constructor throws, so the handle must be closed here.
    CloseHandle(file);
    throw IOException(spec, IOException::KIND_READ);
  }
  file_ = file;
  size_ = static_cast<std::uint64_t>(size.QuadPart);
  // An empty file is left unmapped, as the system refuses a mapping of length zero.
  if (access != Access::kMapWherePossible || size_ == 0 ||
      size_ > std::numeric_limits<std::size_t>::max())
    return;
  mapping_ = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  // A failed mapping is no error: map_ stays null and read() uses positioned reads instead.
  if (mapping_)
    map_ = static_cast<const std::uint8_t*>(MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, 0));
}

RandomAccessFile::~RandomAccessFile() {
  if (map_) UnmapViewOfFile(map_);
  if (mapping_) CloseHandle(mapping_);
  if (file_) CloseHandle(file_);
}

void RandomAccessFile::read_into(std::uint8_t* out, std::uint64_t offset, std::size_t size) const {
  while (size > 0) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    // ReadFile counts in 32 bits, so one call asks for at most 1 GiB; a 3 GiB read takes at least
    // three rounds.
    const DWORD want = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD got = 0;
    // Zero bytes means the file has become shorter since it was opened; without this test the loop
    // would never end.
    if (!ReadFile(file_, out, want, &got, &at) || got == 0)
      throw IOException(IOException::KIND_READ);
    out += got;
    offset += got;
    size -= got;
  }
}

#else

RandomAccessFile::RandomAccessFile(const FileSpecification& spec, Access access) {
  descriptor_ = ::open(spec.path(), O_RDONLY | O_CLOEXEC);
  if (descriptor_ < 0) throw IOException(spec, IOException::KIND_READ);
  struct stat status {};
  // open() also accepts directories and devices, whose st_size is no usable length, so only
  // regular files pass.
  if (::fstat(descriptor_, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor_);
    throw IOException(spec, IOException::KIND_READ);
  }
  size_ = static_cast<std::uint64_t>(status.st_size);
  // A 32-bit process may lack the address space for a large file; it reads instead.
  if (access != Access::kMapWherePossible || size_ == 0 ||
      size_ > std::numeric_limits<std::size_t>::max())
    return;
  void* map =
      ::mmap(nullptr, static_cast<std::size_t>(size_), PROT_READ, MAP_PRIVATE, descriptor_, 0);
  // mmap reports failure as MAP_FAILED, which is not null; map_ must stay null then for read() to
  // fall back.
  if (map != MAP_FAILED) map_ = static_cast<const std::uint8_t*>(map);
}

RandomAccessFile::~RandomAccessFile() {
  if (map_) ::munmap(const_cast<std::uint8_t*>(map_), static_cast<std::size_t>(size_));
  ::close(descriptor_);
}

void RandomAccessFile::read_into(std::uint8_t* out, std::uint64_t offset, std::size_t size) const {
  while (size > 0) {
    // off_t is signed, so a larger offset would not survive the cast below.
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
      throw IOException(IOException::KIND_READ);
    const ssize_t got = ::pread(descriptor_, out, size, static_cast<off_t>(offset));
    // A signal may interrupt the call before any byte arrives; the same request is then repeated.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) throw IOException(IOException::KIND_READ);
    out += got;
    offset += static_cast<std::uint64_t>(got);
    size -= static_cast<std::size_t>(got);
  }
}

#endif

std::span<const std::uint8_t> RandomAccessFile::read(std::uint64_t offset, std::uint64_t size,
                                                     std::vector<std::uint8_t>& scratch) const {
  // Subtracting avoids the overflow that offset + size could suffer. With size_ 100 and offset 90,
  // 10 bytes pass and 11 throw; offset 100 with size 0 gives an empty span.
  if (offset > size_ || size > size_ - offset) throw IOException(IOException::KIND_READ);
  const auto n = static_cast<std::size_t>(size);
  if (map_) return {map_ + offset, n};
  // Scratch grows but never shrinks, so reuse saves allocations; the span's length, not
  // scratch.size(), tells how many bytes are valid.
  if (scratch.size() < n) scratch.resize(n);
  read_into(scratch.data(), offset, n);
  return {scratch.data(), n};
}

}  // namespace Orvex
