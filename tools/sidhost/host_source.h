// The image sources a viewer hands the plug-in: a file, or a stream fed in chunks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "plugin/host_abi.h"

// A file source: the path, and a buffer with the file's first bytes.
class FileSource {
 public:
  // Throws std::runtime_error when the file cannot be read.
  explicit FileSource(const std::string& path);
  const ImageSource& record() const { return record_; }

 private:
  std::string path_;
  std::vector<std::uint8_t> head_;
  ImageSource record_{};
};

// A stream source: the buffer has room for the whole file, but its bytes are
// read from disk only when the plug-in's read callback asks, chunk by chunk.
class StreamSource {
 public:
  // Throws std::runtime_error when the file cannot be opened or is too large
  // for a 32-bit stream size.
  StreamSource(const std::string& path, std::uint32_t chunk);
  StreamSource(const StreamSource&) = delete;
  StreamSource& operator=(const StreamSource&) = delete;
  ~StreamSource();

  const ImageSource& record() const { return record_; }
  std::uint32_t delivered() const { return delivered_; }
  std::uint32_t callback_calls() const { return calls_; }

 private:
  static std::int32_t IDP_CDECL read(std::uintptr_t value, std::uint32_t needed,
                                     std::uint32_t* available);
  bool deliver(std::uint32_t needed, std::uint32_t* available);

  std::string name_;
  std::FILE* file_;
  std::vector<std::uint8_t> buffer_;
  std::uint32_t chunk_;
  std::uint32_t delivered_ = 0;
  std::uint32_t calls_ = 0;
  ImageSource record_{};
};
