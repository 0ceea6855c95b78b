// The atomic owner counter shared by the owners of one heap object.
#include "decoder/foundation/shared_count.h"

#include <new>

namespace Orvex {

LONG* new_shared_count() { return new LONG(1); }

LONG* try_new_shared_count() { return new (std::nothrow) LONG(1); }

void add_shared_owner(LONG* count) { InterlockedIncrement(count); }

// Kept out of line: inlined next to the frees, the compiler's use-after-free
// analysis cannot see that only the last owner frees.
bool release_shared_count(LONG* count) {
  if (InterlockedDecrement(count) != 0) return false;
  delete count;
  return true;
}

}  // namespace Orvex
