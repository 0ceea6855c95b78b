// Runs code under a limit on the address space, so that a test can show that a
// decode takes no more memory than its work needs: an allocation beyond the
// limit fails as it would on a machine without the memory.
#pragma once

#include <cstdint>
#include <functional>

namespace Orvex::TestSupport {

inline constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// Whether limits can be set in this build: the sanitizers reserve terabytes of
// address space for their own bookkeeping, so under them a test must skip.
bool address_space_limits_available();

// Runs body in a forked child whose address space may grow by extra_bytes
// beyond what the process had mapped at the fork. True when body ended
// without a test failure (failures print in the child) and without a crash.
bool run_within(std::uint64_t extra_bytes, const std::function<void()>& body);

// Limits this process to absolute_bytes of address space, for a
// child that execs a program afterwards (the limit passes to it); false when
// it cannot be set.
bool limit_this_process(std::uint64_t absolute_bytes);

}  // namespace Orvex::TestSupport
