// The thread count of large reads, from GDAL's options.
#include "gdal/read_threads.h"

#include <cerrno>
#include <cstdlib>

#include <cpl_conv.h>
#include <cpl_error.h>

#include "decoder/database/parallel_decode.h"

namespace Orvex::Gdal {

// GDAL parses this text as XML, so an edit must keep the markup well formed and the option name
// equal to the one read_threads looks up.
const char* const kOpenOptionList =
    "<OpenOptionList>"
    "  <Option name='NUM_THREADS' type='string' description='Threads that a read of at least "
    "a million pixels decodes on: a count or ALL_CPUS (default: GDAL_NUM_THREADS, else 1)'/>"
    "</OpenOptionList>";

std::optional<int> parse_read_threads(const char* value) {
  if (!value) return std::nullopt;
  if (EQUAL(value, "ALL_CPUS")) return worker_threads(0);
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it, so a value left by an earlier call would
  // turn down a good count.
  errno = 0;
  const long count = std::strtol(value, &end, 10);
  // "8" passes; "", "8x", "0" and "-2" give nothing, and so does a number too large for long.
  if (end == value || *end != '\0' || errno != 0 || count < 1) return std::nullopt;
  return static_cast<int>(std::min<long>(count, kMaxParallelThreads));
}

int read_threads(CSLConstList open_options) {
  const char* value = CSLFetchNameValue(open_options, "NUM_THREADS");
  // A NUM_THREADS that is set but unreadable does not fall back to this option; it ends in the
  // warning.
  if (!value) value = CPLGetConfigOption("GDAL_NUM_THREADS", nullptr);
  if (!value) return 1;
  if (const std::optional<int> threads = parse_read_threads(value)) return *threads;
  CPLError(CE_Warning, CPLE_IllegalArg,
           "OrvexSID: NUM_THREADS must be a count or ALL_CPUS, not '%s'; reading on one thread.",
           value);
  return 1;
}

}  // namespace Orvex::Gdal
