// The plug-in's process-wide state: module handle, lock, host records and settings.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/win32_files.h"
#include "platform/win32_sync.h"
#include "platform/win32_types.h"
#include "plugin/host_abi.h"
#include "plugin/live_images.h"
#include "plugin/staging_area.h"

struct ResolutionLimit {
  std::int32_t width;
  std::int32_t height;
};

// The user's preferred maximum, selected by the MaxResolution index.
inline constexpr ResolutionLimit kResolutionLimits[] = {
    {256, 256}, {512, 512}, {1024, 1024}, {2048, 2048}, {4096, 4096}};
inline constexpr std::int32_t kResolutionLimitCount =
    static_cast<std::int32_t>(sizeof kResolutionLimits / sizeof kResolutionLimits[0]);
inline constexpr std::int32_t kDefaultMaxResolutionIndex = 1;

inline constexpr std::size_t kRegistryKeyCapacity = 256;
inline constexpr const char* kMaxResolutionValueName = "MaxResolution";
inline constexpr const char* kStagingFileName = "sid_temp.tem";

inline bool valid_max_resolution_index(std::int32_t index) {
  return index >= 0 && index < kResolutionLimitCount;
}

struct ModuleState {
  HINSTANCE instance = nullptr;
  CRITICAL_SECTION lock{};
  PlugInInfo plugin_info{};
  FormatInfo format_info{};
  char registry_key[kRegistryKeyCapacity] = {};
  std::int32_t max_resolution_index = kDefaultMaxResolutionIndex;
  // Read without the lock by IDP_OpenImage while IDP_Init may set it.
  std::atomic<bool> initialized{false};
  // Guarded by the lock.
  LiveImages live_images;
  // Which stream each staging file holds; generalises the single staged name.
  StagingArea staging;
};

// The state lives from process attach to process detach, which create and
// destroy it. It has no static destructor: at process exit the C++ run-time
// destroys statics before the loader runs the detach, which still needs it.
ModuleState& module_state();
void create_module_state();
// Process attach and detach, as each platform's entry point runs them: the
// state with its lock and module handle; at detach every staging file goes
// first.
void attach_module(HINSTANCE instance);
void detach_module();
void destroy_module_state();

// The limit of the current index; an index that never passed validation
// cannot exist, but the lookup stays inside the table regardless.
ResolutionLimit current_resolution_limit();

// Holds PlugInLock for a scope; the lock is re-entrant for its owner.
class PlugInLockGuard {
 public:
  PlugInLockGuard();
  ~PlugInLockGuard();
  PlugInLockGuard(const PlugInLockGuard&) = delete;
  PlugInLockGuard& operator=(const PlugInLockGuard&) = delete;
};
