// Calls into the library from GDAL's entry points: the library's exceptions
// become GDAL errors with the library's message, so none crosses into GDAL.
#pragma once

#include <exception>
#include <new>

#include <cpl_error.h>

#include "decoder/foundation/exception.h"

namespace Orvex::Gdal {

// Runs body; true when it returned, false after it threw (the error is
// posted with CPLError, prefixed by what, e.g. the file's name).
template <typename Body>
bool library_call(const char* what, Body&& body) {
  try {
    body();
    return true;
  } catch (const Exception& error) {
    CPLError(CE_Failure, CPLE_AppDefined, "%s: %s", what,
             error.message() ? error.message() : "unknown library error");
  } catch (const std::bad_alloc&) {
    CPLError(CE_Failure, CPLE_OutOfMemory, "%s: out of memory", what);
  } catch (const std::exception& error) {
    CPLError(CE_Failure, CPLE_AppDefined, "%s: %s", what, error.what());
  }
  return false;
}

}  // namespace Orvex::Gdal
