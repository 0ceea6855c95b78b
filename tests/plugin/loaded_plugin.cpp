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
#include <type_traits>

namespace PluginTest {
namespace {

template <typename Proc>
Proc find(void* handle, const char* name) {
  void* symbol = ::dlsym(handle, name);
  if (symbol == nullptr) throw std::runtime_error(std::string("no export ") + name);
  return reinterpret_cast<Proc>(symbol);
}

// In /tmp rather than in TMPDIR, which tests point at folders of their own.
std::string fresh_copy_of_module() {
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
  handle_ = ::dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  // The mapping stays valid without the file.
  std::remove(path_.c_str());
  if (handle_ == nullptr) throw std::runtime_error(std::string("dlopen: ") + ::dlerror());
  find_exports([this](const char* name, auto* proc) {
    *proc = find<std::remove_pointer_t<decltype(proc)>>(handle_, name);
  });
}

bool LoadedPlugIn::unload() {
  if (handle_ == nullptr) return false;
  ::dlclose(handle_);
  handle_ = nullptr;
  void* still = ::dlopen(path_.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (still == nullptr) return true;
  ::dlclose(still);
  return false;
}

bool in_child_process(void (*body)()) {
  std::fflush(nullptr);
  pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    body();
    std::fflush(nullptr);
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void* LoadedPlugIn::symbol(const char* name) const { return ::dlsym(handle_, name); }

}  // namespace PluginTest
