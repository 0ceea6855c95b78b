// The atomic owner counter shared by the owners of one heap object.
#pragma once

#include "platform/win32_sync.h"

namespace Orvex {

// A new counter set to 1; throws std::bad_alloc when none can be had.
LONG* new_shared_count();
// The same, or null when no counter can be had.
LONG* try_new_shared_count();
// Counts one more owner.
void add_shared_owner(LONG* count);
// Counts one owner less; at 0 frees the counter and returns true, and the
// caller then frees the object.
bool release_shared_count(LONG* count);

}  // namespace Orvex
