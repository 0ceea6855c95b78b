// The plug-in's process-wide state.
#include "plugin/module_state.h"

#include <new>

namespace {

alignas(ModuleState) unsigned char state_storage[sizeof(ModuleState)];
ModuleState* state = nullptr;

}  // namespace

ModuleState& module_state() { return *state; }

void create_module_state() {
  if (state == nullptr) state = new (state_storage) ModuleState();
}

void destroy_module_state() {
  if (state == nullptr) return;
  state->~ModuleState();
  state = nullptr;
}

void attach_module(HINSTANCE instance) {
  create_module_state();
  InitializeCriticalSection(&module_state().lock);
  module_state().instance = instance;
}

void detach_module() {
  // Every staging file goes, each by its path; there is none when IDP_Init
  // never ran or no stream was staged.
  module_state().staging.remove_all();
  DeleteCriticalSection(&module_state().lock);
  destroy_module_state();
}

ResolutionLimit current_resolution_limit() {
  std::int32_t index = module_state().max_resolution_index;
  return kResolutionLimits[valid_max_resolution_index(index) ? index : kDefaultMaxResolutionIndex];
}

PlugInLockGuard::PlugInLockGuard() { EnterCriticalSection(&module_state().lock); }

PlugInLockGuard::~PlugInLockGuard() { LeaveCriticalSection(&module_state().lock); }
