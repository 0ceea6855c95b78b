// The shared handle of objects with several owners, counted atomically.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "decoder/foundation/null_pointer_exception.h"
#include "decoder/foundation/shared_count.h"
#include "platform/win32_sync.h"

namespace Orvex {

// Every CountedPointer to one object shares one heap counter; the release that
// brings it to 0 deletes the object. Only the counter is atomic: one pointer
// must not be assigned from two threads at once, while different pointers to
// one object may be copied and released anywhere.
template <typename T>
class CountedPointer {
 public:
  CountedPointer() = default;
  explicit CountedPointer(T* raw) { adopt(raw); }
  CountedPointer(const CountedPointer& other) { share(other.object_, other.count_); }
  template <typename U>
  requires std::is_convertible_v<U*, T*> CountedPointer(const CountedPointer<U>& other) {
    share(other.object_, other.count_);
  }
  CountedPointer(CountedPointer&& other) noexcept : object_(other.object_), count_(other.count_) {
    other.object_ = nullptr;
    other.count_ = nullptr;
  }
  // share() leaves a pointer that already holds other's object as it is.
  // NOLINTNEXTLINE(bugprone-unhandled-self-assignment,cert-oop54-cpp)
  CountedPointer& operator=(const CountedPointer& other) {
    share(other.object_, other.count_);
    return *this;
  }
  CountedPointer& operator=(CountedPointer&& other) noexcept {
    if (&other == this) return *this;
    // Taken before releasing: our object may be what keeps other alive.
    T* object = other.object_;
    LONG* count = other.count_;
    other.object_ = nullptr;
    other.count_ = nullptr;
    release();
    object_ = object;
    count_ = count;
    return *this;
  }
  ~CountedPointer() { release(); }

  // Takes sole ownership of raw (nothing changes when raw is the object
  // already held). Should the counter not be had, raw is deleted and the
  // failure thrown, so raw never leaks.
  void adopt(T* raw) {
    if (raw == object_) return;
    if (!raw) {
      release();
      return;
    }
    LONG* count = nullptr;
    try {
      count = new_shared_count();
    } catch (...) {
      delete raw;
      throw;
    }
    release();
    object_ = raw;
    count_ = count;
  }

  // The fields are cleared first, so that the object's destructor never sees
  // this pointer still naming it.
  void release() {
    T* object = std::exchange(object_, nullptr);
    LONG* count = std::exchange(count_, nullptr);
    if (object && release_shared_count(count)) delete object;
  }

  T* get() const { return object_; }
  // The object; NullPointerException when there is none.
  T& operator*() const { return *checked(); }
  T* operator->() const { return checked(); }
  explicit operator bool() const { return object_ != nullptr; }

  // How many pointers share the object (0 without one); for diagnostics,
  // since another thread may change it at any moment.
  std::int32_t use_count() const { return count_ ? InterlockedCompareExchange(count_, 0, 0) : 0; }

 private:
  template <typename U>
  friend class CountedPointer;

  // Counts the new share before releasing the old one: our object may be what
  // keeps the other pointer alive.
  void share(T* object, LONG* count) {
    if (object == object_) return;
    if (object) add_shared_owner(count);
    release();
    object_ = object;
    count_ = object ? count : nullptr;
  }

  T* checked() const {
    if (!object_) throw NullPointerException();
    return object_;
  }

  T* object_ = nullptr;
  LONG* count_ = nullptr;
};

}  // namespace Orvex
