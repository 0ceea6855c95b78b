// Address-space limits on Windows: none. Windows has no per-process limit on
// address space that a forked child could take over (it has no fork), so the
// tests that need one skip here and run in the Linux legs.
#include "tests/support/address_space_limit.h"

namespace Orvex::TestSupport {

bool address_space_limits_available() { return false; }

bool run_within(std::uint64_t, const std::function<void()>&) { return false; }

bool limit_this_process(std::uint64_t) { return false; }

}  // namespace Orvex::TestSupport
