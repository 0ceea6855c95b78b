// A file opened for reading at any offset from any number of threads at once:
// no shared cursor. By default it is read with positioned reads: a mapped file
// that another process truncates during a decode would end the process with a
// bus error instead of an IOException. A caller that owns the file may map it
// (reads then copy nothing).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "decoder/foundation/file_specification.h"

namespace Orvex {

class RandomAccessFile {
 public:
  enum class Access {
    kPositionedReads,
    // Mapped unless the address space cannot hold the file.
    kMapWherePossible,
  };

  // Throws IOException(spec, KIND_READ) when the file cannot be opened.
  explicit RandomAccessFile(const FileSpecification& spec,
                            Access access = Access::kPositionedReads);
  ~RandomAccessFile();
  RandomAccessFile(const RandomAccessFile&) = delete;
  RandomAccessFile& operator=(const RandomAccessFile&) = delete;

  // The length when the file was opened; reads never reach past it.
  std::uint64_t size() const { return size_; }
  // Whether reads point into a mapping of the file.
  bool mapped() const { return map_ != nullptr; }

  // The size bytes at offset: inside the mapping, or else read into scratch
  // (resized as needed), which the caller owns; valid until scratch changes.
  // Throws IOException(KIND_READ) for bytes outside the file or a failed read.
  // Safe to call from several threads, each with its own scratch.
  std::span<const std::uint8_t> read(std::uint64_t offset, std::uint64_t size,
                                     std::vector<std::uint8_t>& scratch) const;

 private:
  void read_into(std::uint8_t* out, std::uint64_t offset, std::size_t size) const;

  std::uint64_t size_ = 0;
  const std::uint8_t* map_ = nullptr;
#if defined(_WIN32)
  void* file_ = nullptr;     // HANDLE
  void* mapping_ = nullptr;  // HANDLE
#else
  int descriptor_ = -1;
#endif
};

}  // namespace Orvex
