// How failures inside the plug-in meet the host.
#include "plugin/result_codes.h"

#include <new>
#include <stdexcept>

#include "plugin/host_abi.h"

// Rethrows the exception being handled to sort it by type; with none in flight, the bare throw
// would terminate the process.
std::int32_t result_for_current_exception(std::int32_t otherwise) {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return IDP_ERROR_NOT_INITIALIZED_OR_NO_MEMORY;
  } catch (const std::length_error&) {
    return IDP_ERROR_NOT_INITIALIZED_OR_NO_MEMORY;
  } catch (...) {
    return otherwise;
  }
}
