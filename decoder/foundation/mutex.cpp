// An unnamed operating-system mutex whose failures are exceptions.
#include "decoder/foundation/mutex.h"

#include "decoder/foundation/exception.h"
#include "platform/win32_sync.h"

namespace Orvex {

// Wraps one system mutex handle, created unowned, and turns failed calls into exceptions, except
// in the destructor, which ignores a failed close.
Mutex::Mutex() : handle_(CreateMutexA(nullptr, FALSE, nullptr)) {
  if (!handle_) throw Exception("Could not create mutex");
}

Mutex::~Mutex() {
  if (handle_) CloseHandle(handle_);
}

std::uint32_t Mutex::lock() {
  const DWORD result = WaitForSingleObject(handle_, INFINITE);
  if (result == WAIT_FAILED) throw Exception("Could not lock mutex");
  return result;
}

void Mutex::unlock() {
  if (!ReleaseMutex(handle_)) throw Exception("Could not unlock mutex");
}

void Mutex::close() {
  if (!handle_) return;
  if (!CloseHandle(handle_)) throw Exception("Could not close mutex");
  // Cleared only after a successful close, so neither a later close() nor the destructor closes
  // the handle twice.
  handle_ = nullptr;
}

}  // namespace Orvex
