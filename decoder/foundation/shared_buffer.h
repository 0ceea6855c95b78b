// A heap block of elements shared by counted copies, freed by the last one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <utility>

#include "decoder/foundation/shared_count.h"

namespace Orvex {

// Copies share the block and its atomic counter; allocate gives this buffer a
// new block of its own. Instantiated for unsigned 8-bit elements.
template <typename T>
class SharedBuffer {
 public:
  SharedBuffer() = default;
  SharedBuffer(const SharedBuffer& other) { share(other); }
  // Self-assignment finds its own block and changes nothing.
  // NOLINTNEXTLINE(bugprone-unhandled-self-assignment,cert-oop54-cpp)
  SharedBuffer& operator=(const SharedBuffer& other) {
    if (other.data_ != data_) {
      SharedBuffer kept(other);  // counted before our block is let go
      swap(kept);
    }
    return *this;
  }
  virtual ~SharedBuffer() { release(); }

  // A new zeroed block of size elements (the old contents are not copied).
  // Returns it, or null when it cannot be had: the buffer is then empty.
  virtual T* allocate(std::size_t size) {
    T* block = nullptr;
    LONG* count = nullptr;
    if (size <= kMaxElements) {
      block = new (std::nothrow) T[size]();
      count = block ? try_new_shared_count() : nullptr;
    }
    release();
    if (!block || !count) {
      delete[] block;
      return nullptr;
    }
    data_ = block;
    count_ = count;
    size_ = size;
    return block;
  }

  T* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return data_ == nullptr; }

 private:
  static constexpr std::size_t kMaxElements =
      static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max()) / sizeof(T);

  void share(const SharedBuffer& other) {
    if (!other.data_) return;
    add_shared_owner(other.count_);
    data_ = other.data_;
    count_ = other.count_;
    size_ = other.size_;
  }

  void release() {
    if (data_ && release_shared_count(count_)) delete[] data_;
    data_ = nullptr;
    count_ = nullptr;
    size_ = 0;
  }

  void swap(SharedBuffer& other) {
    std::swap(data_, other.data_);
    std::swap(count_, other.count_);
    std::swap(size_, other.size_);
  }

  T* data_ = nullptr;
  LONG* count_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace Orvex
