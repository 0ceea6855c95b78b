// Win32 synchronisation services: process mutexes, interlocked counters and
// critical sections.
#include "platform/win32_sync.h"

#ifndef _WIN32

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/kernel_object.h"
#include "platform/win32_error.h"

namespace {

// An unnamed Win32 mutex: an owner thread and how often it took the mutex.
class MutexObject : public orvex_platform::KernelObject {
 public:
  explicit MutexObject(bool owned_by_caller) {
    if (owned_by_caller) {
      owner_ = std::this_thread::get_id();
      depth_ = 1;
    }
  }

  // True once the caller owns the mutex; false when the time ran out.
  bool acquire(DWORD milliseconds) {
    std::unique_lock guard(state_);
    const std::thread::id self = std::this_thread::get_id();
    if (depth_ > 0 && owner_ == self) {
      ++depth_;
      return true;
    }
    const auto free = [this] { return depth_ == 0; };
    if (milliseconds == INFINITE)
      released_.wait(guard, free);
    else if (!released_.wait_for(guard, std::chrono::milliseconds(milliseconds), free))
      return false;
    owner_ = self;
    depth_ = 1;
    return true;
  }

  // False when the caller does not own the mutex.
  bool release() {
    std::lock_guard guard(state_);
    if (depth_ == 0 || owner_ != std::this_thread::get_id()) return false;
    if (--depth_ == 0) {
      owner_ = std::thread::id();
      released_.notify_one();
    }
    return true;
  }

 private:
  std::mutex state_;
  std::condition_variable released_;
  std::thread::id owner_;
  unsigned long depth_ = 0;
};

}  // namespace

HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initial_owner, LPCSTR name) {
  if (name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return orvex_platform::register_kernel_object(
      std::make_shared<MutexObject>(initial_owner != FALSE));
}

BOOL WINAPI ReleaseMutex(HANDLE mutex) {
  const auto object = orvex_platform::find_kernel_object_as<MutexObject>(mutex);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!object->release()) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  return TRUE;
}

DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  // The wait keeps the object alive even if another thread closes the handle.
  const auto object = orvex_platform::find_kernel_object_as<MutexObject>(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  return object->acquire(milliseconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

BOOL WINAPI CloseHandle(HANDLE handle) {
  if (!orvex_platform::unregister_kernel_object(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

LONG WINAPI InterlockedIncrement(LONG volatile* addend) {
  return __atomic_add_fetch(addend, 1, __ATOMIC_SEQ_CST);
}

LONG WINAPI InterlockedDecrement(LONG volatile* addend) {
  return __atomic_sub_fetch(addend, 1, __ATOMIC_SEQ_CST);
}

LONG WINAPI InterlockedCompareExchange(LONG volatile* destination, LONG exchange, LONG comparand) {
  __atomic_compare_exchange_n(destination, &comparand, exchange, false, __ATOMIC_SEQ_CST,
                              __ATOMIC_SEQ_CST);
  return comparand;  // on failure the builtin stored the value it found
}

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION section) {
  section->lock = new std::recursive_mutex;
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION section) {
  static_cast<std::recursive_mutex*>(section->lock)->lock();
}

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION section) {
  static_cast<std::recursive_mutex*>(section->lock)->unlock();
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION section) {
  delete static_cast<std::recursive_mutex*>(section->lock);
  section->lock = nullptr;
}

#endif  // _WIN32
