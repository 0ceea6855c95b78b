// How many threads a large read of the driver decodes on.
#pragma once

#include <optional>

#include <cpl_string.h>

namespace Orvex::Gdal {

// The NUM_THREADS open option, else the GDAL_NUM_THREADS configuration option: "ALL_CPUS" (the
// cores the process may run on) or a count. One when neither is set, as GDAL's own drivers read
// by default, so that a program that reads windows on threads of its own gets no more threads
// than it asked for; a value that is neither gives one with a warning.
int read_threads(CSLConstList open_options);

// "ALL_CPUS" (in any case) or a positive count, at most the library's limit; nothing for any
// other text.
std::optional<int> parse_read_threads(const char* value);

// The open option as the driver lists it.
extern const char* const kOpenOptionList;

}  // namespace Orvex::Gdal
