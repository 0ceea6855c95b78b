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
  Init = find<IDP_InitProc>(handle_, "IDP_Init");
  GetPlugInInfo = find<IDP_GetPlugInInfoProc>(handle_, "IDP_GetPlugInInfo");
  ShowPlugInDialog = find<IDP_ShowPlugInDialogProc>(handle_, "IDP_ShowPlugInDialog");
  OpenImage = find<IDP_OpenImageProc>(handle_, "IDP_OpenImage");
  CloseImage = find<IDP_CloseImageProc>(handle_, "IDP_CloseImage");
  GetImageInfo = find<IDP_GetImageInfoProc>(handle_, "IDP_GetImageInfo");
  GetPageInfo = find<IDP_GetPageInfoProc>(handle_, "IDP_GetPageInfo");
  PageDecode = find<IDP_PageDecodeProc>(handle_, "IDP_PageDecode");
  PageDecodeStart = find<IDP_PageDecodeStartProc>(handle_, "IDP_PageDecodeStart");
  PageDecodeStep = find<IDP_PageDecodeStepProc>(handle_, "IDP_PageDecodeStep");
  PageDecodeStop = find<IDP_PageDecodeStopProc>(handle_, "IDP_PageDecodeStop");
  Help = find<IDP_HelpProc>(handle_, "IDP_Help");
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
