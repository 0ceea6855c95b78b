// How failures inside the plug-in meet the host: as result codes, never as exceptions.
#pragma once

#include <cstdint>

// Inside a catch block: -1 for an exhausted resource (memory), otherwise
// the given code (-6 for every failure of the library to read the image).
std::int32_t result_for_current_exception(std::int32_t otherwise);
