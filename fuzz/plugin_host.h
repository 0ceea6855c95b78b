// The host side of the plug-in for the fuzz targets that drive its exports
// (header only: every .cpp of this folder is a target of its own).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "plugin/plugin_exports.h"

namespace orvex_fuzz {

inline void check(bool condition) {
  if (!condition) __builtin_trap();
}

inline bool is_result_code(std::int32_t result) {
  return result == 0 || result == -1 || result == -3 || result == -4 || result == -6 ||
         result == -9;
}

// Initialises the plug-in once, with its settings and staging files in a
// folder of this process that goes at exit.
inline void initialise_plugin_once() {
  static bool done = false;
  if (done) return;
  done = true;
  static std::string folder = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                              "/orvex_plugin_fuzz_" + std::to_string(getpid());
  std::filesystem::create_directories(folder + "/config");
  std::filesystem::create_directories(folder + "/tmp");
  setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  setenv("TMPDIR", (folder + "/tmp").c_str(), 1);
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
  HostInitInfo host{};
  std::strcpy(host.registry_name_1, "Orvex");
  std::strcpy(host.registry_name_2, "Fuzz");
  check(IDP_Init(&host) == 0);
}

}  // namespace orvex_fuzz
