// The command line of `sidtool decode`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Orvex::Sidtool {

struct Region {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

struct DecodeOptions {
  std::string input;
  std::string output;
  std::int32_t level = 0;
  // The whole picture at the level when absent.
  std::optional<Region> region;
  bool progress = false;
  // Decode into one buffer of the whole output, then write it (the way a
  // viewer decodes); the default streams each strip into the file.
  bool whole_buffer = false;
  // Every kernel family on its plain kernels (kernel_dispatch.h), for speed comparisons.
  bool plain_kernels = false;
  // Worker threads; 0: the cores that the process may run on.
  std::int32_t threads = 0;
  bool help = false;
};

// args are the words after "decode". Throws UsageError (command.h).
DecodeOptions parse_decode_options(const std::vector<std::string>& args);

extern const char* const kDecodeUsage;

}  // namespace Orvex::Sidtool
