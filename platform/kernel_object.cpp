// The table behind HANDLE values: every kernel-object stand-in lives here.
#include "platform/kernel_object.h"

#ifndef _WIN32

#include <cstdint>
#include <map>
#include <mutex>

namespace orvex_platform {
namespace {

// Handles are numbers, never addresses, so a stale or forged handle finds
// nothing instead of touching freed memory.
struct HandleTable {
  std::map<std::uintptr_t, std::shared_ptr<KernelObject>> objects;
  std::uintptr_t next = 4;  // handle values are multiples of 4, as on Windows
};

// Made on first use and freed by release_kernel_objects. The lock is
// constant-initialised and has no destructor, so it stays usable while a
// module unloads at process exit, after static destructors have run.
std::mutex table_lock;
HandleTable* live_table = nullptr;

// Called with table_lock held.
HandleTable& table() {
  if (live_table == nullptr) live_table = new HandleTable;
  return *live_table;
}

}  // namespace

HANDLE register_kernel_object(std::shared_ptr<KernelObject> object) {
  std::lock_guard guard(table_lock);
  HandleTable& t = table();
  // Multiples of 4 are never INVALID_HANDLE_VALUE; after a wrap, skip 0 and
  // values still in use.
  std::uintptr_t value = t.next;
  while (value == 0 || t.objects.count(value)) value += 4;
  t.next = value + 4;
  t.objects[value] = std::move(object);
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> find_kernel_object(HANDLE handle) {
  std::lock_guard guard(table_lock);
  HandleTable& t = table();
  const auto found = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
  return found == t.objects.end() ? nullptr : found->second;
}

bool unregister_kernel_object(HANDLE handle) {
  std::shared_ptr<KernelObject> closing;  // destroyed after the lock is released
  std::lock_guard guard(table_lock);
  HandleTable& t = table();
  const auto found = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
  if (found == t.objects.end()) return false;
  closing = std::move(found->second);
  t.objects.erase(found);
  return true;
}

void release_kernel_objects() {
  std::unique_ptr<HandleTable> closing;  // its objects are destroyed without the lock
  std::lock_guard guard(table_lock);
  closing.reset(live_table);
  live_table = nullptr;
}

}  // namespace orvex_platform

#endif  // _WIN32
