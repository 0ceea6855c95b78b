// The plug-in module as a test loads it.
#include "tests/plugin/loaded_plugin.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/win32_registry.h"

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

HostInitInfo host_record(const char* first, const char* second) {
  HostInitInfo host{};
  std::snprintf(host.registry_name_1, sizeof host.registry_name_1, "%s", first);
  std::snprintf(host.registry_name_2, sizeof host.registry_name_2, "%s", second);
  return host;
}

void store_max_resolution(const std::vector<std::uint8_t>& bytes, std::uint32_t type) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kTestKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(
      RegSetValueExA(key, "MaxResolution", 0, type, bytes.data(), static_cast<DWORD>(bytes.size())),
      ERROR_SUCCESS);
  RegCloseKey(key);
}

void store_max_resolution_index(std::int32_t index) {
  auto value = static_cast<std::uint32_t>(index);
  store_max_resolution({static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                        static_cast<std::uint8_t>(value >> 16),
                        static_cast<std::uint8_t>(value >> 24)});
}

FileSourceRecord::FileSourceRecord(const std::string& path) : path_(path), head_(64, 0) {
  std::vector<std::uint8_t> bytes = read_bytes(path);
  std::copy_n(bytes.begin(), std::min(bytes.size(), head_.size()), head_.begin());
  record_.kind = 0;
  record_.name = path_.c_str();
  record_.buffer = head_.data();
}

StreamSourceRecord::StreamSourceRecord(std::string name, std::vector<std::uint8_t> bytes,
                                       std::uint32_t chunk)
    : name_(std::move(name)), bytes_(std::move(bytes)), buffer_(bytes_.size()), chunk_(chunk) {
  record_.kind = kStreamSource;
  record_.name = name_.c_str();
  record_.buffer = buffer_.data();
  record_.size = static_cast<std::uint32_t>(bytes_.size());
  record_.read = &StreamSourceRecord::read;
  record_.read_value = reinterpret_cast<std::uintptr_t>(this);
}

std::int32_t IDP_CDECL StreamSourceRecord::read(std::uintptr_t value, std::uint32_t needed,
                                                std::uint32_t* available) {
  auto* self = reinterpret_cast<StreamSourceRecord*>(value);
  ++self->calls_;
  if (self->lie_) return 1;
  while (self->delivered_ < needed) {
    if (self->delivered_ >= self->bytes_.size() || self->delivered_ >= self->fail_after_) return 0;
    std::uint32_t step = std::min<std::uint32_t>(
        self->chunk_, static_cast<std::uint32_t>(self->bytes_.size()) - self->delivered_);
    std::copy_n(self->bytes_.begin() + self->delivered_, step,
                self->buffer_.begin() + self->delivered_);
    self->delivered_ += step;
  }
  *available = self->delivered_;
  return 1;
}

std::vector<std::uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>());
}

}  // namespace PluginTest
