// An unnamed operating-system mutex whose failures are exceptions.
#pragma once

#include <cstdint>

#include "platform/win32_types.h"

namespace Orvex {

// Re-entrant for the thread that owns it, which must unlock it as often as it
// locked it. The owner calls close() when done; destruction closes a mutex
// that is still open.
class Mutex {
 public:
  // Throws Exception "Could not create mutex".
  Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;
  ~Mutex();

  // Waits without time limit and returns the wait's result; throws Exception
  // "Could not lock mutex" when the wait fails.
  std::uint32_t lock();
  // Throws Exception "Could not unlock mutex" (also when the caller does not own it).
  void unlock();
  // Closes the handle once; later calls do nothing. Throws Exception
  // "Could not close mutex" and keeps the handle when closing fails.
  void close();

  bool is_open() const { return handle_ != nullptr; }

 private:
  HANDLE handle_ = nullptr;
};

}  // namespace Orvex
