// The plug-in module as a test loads it.
#include "tests/plugin/loaded_plugin.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace PluginTest {
namespace {

// In /tmp rather than in TMPDIR, which tests point at folders of their own.
std::string fresh_copy_of_module() {
  // The process id separates test processes running at once, and the atomic counter separates
  // loads within one process, including loads from several threads.
  static std::atomic<int> serial{0};
  std::filesystem::path copy =
      std::filesystem::path("/tmp") /
      ("orvex_sid_" + std::to_string(::getpid()) + "_" + std::to_string(serial++) + ".so");
  std::filesystem::copy_file(module_path(), copy,
                             std::filesystem::copy_options::overwrite_existing);
  return copy.string();
}

}  // namespace

std::string module_path() { return std::string(ORVEX_BINARY_DIR) + "/plugin/orvex_sid.so"; }

LoadedPlugIn::LoadedPlugIn() : handle_(nullptr), path_(fresh_copy_of_module()) {
  // A constructor that throws gets no destructor call, so the copied file has to be removed here
  // before the error goes on.
  try {
    handle_ = load_module(path_);
  } catch (...) {
    std::remove(path_.c_str());
    throw;
  }
  // The mapping stays valid without the file.
  std::remove(path_.c_str());
  static_cast<PlugInExports&>(*this) = find_exports(handle_, path_);
}

bool LoadedPlugIn::unload() {
  if (handle_ == nullptr) return false;
  unload_module(handle_);
  handle_ = nullptr;
  // RTLD_NOLOAD finds the module only if it is still in the process. The path serves as a name
  // here, as the file is already gone. A handle that is found counts as one more reference, which
  // is given back before answering false.
  void* still = ::dlopen(path_.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (still == nullptr) return true;
  ::dlclose(still);
  return false;
}

bool in_child_process(void (*body)()) {
  // Output still buffered at the fork would be copied into the child and printed twice.
  std::fflush(nullptr);
  pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    body();
    // _exit does not flush the stdio buffers, so the child's failure messages would be lost
    // without this.
    std::fflush(nullptr);
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return false;
  // A child killed by a signal, as in a crash, did not exit normally and counts as a failure.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void* LoadedPlugIn::symbol(const char* name) const { return module_symbol(handle_, name); }

}  // namespace PluginTest
