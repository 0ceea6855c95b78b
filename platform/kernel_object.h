// The table behind HANDLE values: every kernel-object stand-in lives here.
#pragma once

#include "platform/win32_types.h"

#ifndef _WIN32

#include <memory>

namespace orvex_platform {

// A stand-in for a Win32 kernel object (a mutex, a file...). CloseHandle
// destroys it once no service still uses it.
class KernelObject {
 public:
  virtual ~KernelObject() = default;
};

// Enters object into the table; the handle is never null nor INVALID_HANDLE_VALUE.
HANDLE register_kernel_object(std::shared_ptr<KernelObject> object);

// The live object of handle, or null for a handle that is unknown or closed.
std::shared_ptr<KernelObject> find_kernel_object(HANDLE handle);

// The live object of handle when it is a T, else null.
template <typename T>
std::shared_ptr<T> find_kernel_object_as(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(find_kernel_object(handle));
}

// Removes handle from the table; false when it was not there.
bool unregister_kernel_object(HANDLE handle);

// Destroys the table with every object still in it; each copy of these
// services has a table of its own, which a module frees as it unloads.
// Handles of the objects destroyed become unknown.
void release_kernel_objects();

}  // namespace orvex_platform

#endif  // _WIN32
