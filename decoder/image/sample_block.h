// An owned block of raw sample bytes, or none: the storage of pixels and colour tables.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>

namespace Orvex {

// Copies own their own bytes. The storage comes from new[], so any sample type
// may live in it (an unsigned char array provides storage for other objects).
class SampleBlock {
 public:
  SampleBlock() = default;
  // size zero bytes; throws Exception "Out of memory" when they cannot be had.
  explicit SampleBlock(std::size_t size);
  // size bytes copied from raw, or zeros when raw is null.
  SampleBlock(const void* raw, std::size_t size);
  SampleBlock(const SampleBlock& other);
  SampleBlock& operator=(const SampleBlock& other);
  SampleBlock(SampleBlock&& other) noexcept = default;
  SampleBlock& operator=(SampleBlock&& other) noexcept = default;
  ~SampleBlock() = default;

  bool empty() const { return !bytes_; }
  std::size_t size() const { return size_; }
  unsigned char* data() { return bytes_.get(); }
  const unsigned char* data() const { return bytes_.get(); }

  // Element i read or written as T through memcpy, so no alignment or aliasing
  // rule depends on how the block was filled.
  template <typename T>
  T get(std::size_t i) const {
    T value;
    std::memcpy(&value, bytes_.get() + i * sizeof(T), sizeof(T));
    return value;
  }
  template <typename T>
  void put(std::size_t i, T value) {
    std::memcpy(bytes_.get() + i * sizeof(T), &value, sizeof(T));
  }

 private:
  std::unique_ptr<unsigned char[]> bytes_;
  std::size_t size_ = 0;
};

}  // namespace Orvex
