// The image sources of the host stand-in.
#include "tools/sidhost/host_source.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace {

// More than the plug-in looks at: it checks the first four bytes.
constexpr std::size_t kHeadBytes = 4096;

}  // namespace

// Fills the records that hand an image to the plug-in, as a path with the file's first bytes or as
// a buffer filled on demand. The records hold raw pointers into their source objects, which must
// therefore stay alive and in place while a record is in use. In a stream, read finds its object
// through read_value and lets deliver load the bytes.
FileSource::FileSource(const std::string& path) : path_(path), head_(kHeadBytes, 0) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  in.read(reinterpret_cast<char*>(head_.data()), static_cast<std::streamsize>(head_.size()));
  record_.kind = 0;
  record_.name = path_.c_str();
  record_.buffer = head_.data();
}

StreamSource::StreamSource(const std::string& path, std::uint32_t chunk)
    : name_(path), file_(std::fopen(path.c_str(), "rb")), chunk_(chunk) {
  if (file_ == nullptr) throw std::runtime_error("cannot open " + path);
  if (std::fseek(file_, 0, SEEK_END) != 0) {
    // The destructor does not run when a constructor throws, so the file is closed by hand.
    std::fclose(file_);
    throw std::runtime_error("cannot find the size of " + path);
  }
  long size = std::ftell(file_);
  if (size < 0 || static_cast<unsigned long>(size) > UINT32_MAX) {
    std::fclose(file_);
    throw std::runtime_error(path + " is too large for a stream source");
  }
  // Finding the size left the position at the end, while deliver reads on from wherever the file
  // stands.
  std::rewind(file_);
  buffer_.resize(static_cast<std::size_t>(size));
  record_.kind = kStreamSource;
  record_.name = name_.c_str();
  record_.buffer = buffer_.data();
  record_.size = static_cast<std::uint32_t>(size);
  record_.read = &StreamSource::read;
  record_.read_value = reinterpret_cast<std::uintptr_t>(this);
}

StreamSource::~StreamSource() { std::fclose(file_); }

std::int32_t IDP_CDECL StreamSource::read(std::uintptr_t value, std::uint32_t needed,
                                          std::uint32_t* available) {
  return reinterpret_cast<StreamSource*>(value)->deliver(needed, available) ? 1 : 0;
}

bool StreamSource::deliver(std::uint32_t needed, std::uint32_t* available) {
  ++calls_;
  // needed counts from the start of the stream, not from the last delivery.
  if (needed > buffer_.size()) return false;
  while (delivered_ < needed) {
    // Whole chunks are read, so more may arrive than was asked for: with 65536-byte chunks, asking
    // for 70000 of 100000 bytes reads 65536, then 34464. A chunk of zero would never end the loop;
    // parse_chunk refuses it.
    std::uint32_t step =
        std::min<std::uint32_t>(chunk_, static_cast<std::uint32_t>(buffer_.size()) - delivered_);
    if (std::fread(buffer_.data() + delivered_, 1, step, file_) != step) return false;
    delivered_ += step;
  }
  *available = delivered_;
  return true;
}
